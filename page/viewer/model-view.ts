// One interactive view of a glTF model on a host element: its own WebGL renderer, orbit controls,
// lighting and frame loop. Disposing it gives everything back, the WebGL context included, because
// a browser allows only a few contexts at once.
import {
  AnimationMixer,
  HemisphereLight,
  NeutralToneMapping,
  PerspectiveCamera,
  Scene,
  SRGBColorSpace,
  Timer,
  WebGLRenderer,
  type Object3D,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { BUDGET, TOUCH, overTriangleLimit } from './budget';
import { gltfLoader } from './decoders';
import { roomEnvironment, type Environment } from './environment';
import { modelCache } from './model-cache';
import { countTriangles, disposeObject, frameObject, type Home } from './scene';

export interface ModelViewOptions {
  /** Receives "Loading 3D…", "Preparing…", and "" once the model shows. */
  onStatus?: (status: string) => void;
  autoRotate?: boolean;
}

export interface LoadedModel {
  triangles: number;
  /** The first animation clip's name; empty when the model has none. */
  animation: string;
}

export const AUTO_ROTATE_RESUME_MS = 4000;
const NOTHING: LoadedModel = Object.freeze({ triangles: 0, animation: '' });

/** The folder part of a URL, up to and including its last "/" (relative resources of a .gltf). */
function folderOf(url: string): string {
  const path = url.split(/[?#]/, 1)[0] ?? '';
  return path.slice(0, path.lastIndexOf('/') + 1);
}

function exactBuffer(bytes: Uint8Array): ArrayBuffer {
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  return (whole ? bytes.buffer : bytes.slice().buffer) as ArrayBuffer;
}

export class ModelView {
  readonly host: HTMLElement;
  readonly opts: ModelViewOptions;
  readonly canvas: HTMLCanvasElement;
  readonly renderer: WebGLRenderer;
  readonly scene = new Scene();
  readonly camera = new PerspectiveCamera(40, 1, 0.01, 1000);
  readonly controls: OrbitControls;
  mixer: AnimationMixer | null = null;
  readonly timer = new Timer();
  readonly resizeObs: ResizeObserver;
  readonly visObs: IntersectionObserver;
  onScreen = true;
  readonly abort = new AbortController();
  resumeTimer: ReturnType<typeof setTimeout> | undefined;
  frame = 0;
  disposed = false;
  home: Home | null = null;
  private model: Object3D | null = null;
  private environment: Environment | null = null;

  constructor(host: HTMLElement, opts: ModelViewOptions = {}) {
    this.host = host;
    this.opts = opts;
    this.canvas = document.createElement('canvas');
    host.appendChild(this.canvas);
    this.renderer = new WebGLRenderer({ canvas: this.canvas, antialias: true, alpha: true, powerPreference: 'low-power' });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    this.renderer.outputColorSpace = SRGBColorSpace;
    this.renderer.toneMapping = NeutralToneMapping;
    this.light();
    this.controls = this.makeControls();
    this.canvas.addEventListener('wheel', (event) => this.onWheel(event), { passive: false });
    this.canvas.addEventListener('dblclick', () => this.resetView());
    this.resizeObs = new ResizeObserver(() => this.resize());
    this.resizeObs.observe(host);
    this.visObs = new IntersectionObserver((entries) => {
      for (const entry of entries) this.onScreen = entry.isIntersecting;
      if (this.onScreen) this.wake();
    });
    this.visObs.observe(host);
    this.resize();
    this.frame = requestAnimationFrame((time) => this.tick(time));
  }

  private light(): void {
    this.environment = roomEnvironment(this.renderer);
    this.scene.environment = this.environment.texture;
    this.scene.environmentIntensity = 0.75;
    this.scene.add(new HemisphereLight(0xffffff, 0x444444, 0.35));
  }

  private makeControls(): OrbitControls {
    const controls = new OrbitControls(this.camera, this.canvas);
    controls.enableDamping = true;
    controls.autoRotate = this.opts.autoRotate !== false;
    controls.autoRotateSpeed = 1.2;
    // With a mouse the wheel scrolls the page; zooming takes Ctrl (onWheel).
    controls.enableZoom = TOUCH;
    controls.addEventListener('start', () => {
      clearTimeout(this.resumeTimer);
      controls.autoRotate = false;
    });
    controls.addEventListener('end', () => {
      if (this.opts.autoRotate === false || this.disposed) return;
      clearTimeout(this.resumeTimer);
      this.resumeTimer = setTimeout(() => {
        controls.autoRotate = true;
      }, AUTO_ROTATE_RESUME_MS);
    });
    return controls;
  }

  private onWheel(event: WheelEvent): void {
    if (!event.ctrlKey) return;
    event.preventDefault();
    const target = this.controls.target;
    const offset = this.camera.position.clone().sub(target);
    offset.multiplyScalar(event.deltaY > 0 ? 1.1 : 0.9);
    this.camera.position.copy(target).add(offset);
  }

  private resize(): void {
    const { clientWidth: width, clientHeight: height } = this.host;
    if (width === 0 || height === 0) return;
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
  }

  /** Starts the frame loop again when the view comes back on screen. */
  private wake(): void {
    if (this.disposed || this.frame !== 0) return;
    // The time away is not animated: the model carries on from where it was.
    this.timer.reset();
    this.frame = requestAnimationFrame((time) => this.tick(time));
  }

  private tick(time: number): void {
    if (this.disposed) return;
    // Off screen the loop stops, so views scrolled away cost nothing; the visibility observer wakes it.
    if (!this.onScreen) {
      this.frame = 0;
      return;
    }
    this.frame = requestAnimationFrame((next) => this.tick(next));
    this.timer.update(time);
    // A hidden window draws nothing; the browser holds its frames back anyway.
    if (document.hidden) return;
    const delta = this.timer.getDelta();
    this.mixer?.update(delta);
    this.controls.update(delta);
    this.renderer.render(this.scene, this.camera);
  }

  /** Downloads the model (through the page's model cache) and shows it. */
  async load(url: string): Promise<LoadedModel> {
    this.opts.onStatus?.('Loading 3D…');
    const bytes = await modelCache.get(url, this.abort.signal);
    return this.loadBytes(bytes, folderOf(url));
  }

  /** Shows a model from its bytes; rejects with a message for the user. */
  async loadBytes(bytes: Uint8Array, basePath = ''): Promise<LoadedModel> {
    if (this.disposed) return NOTHING;
    this.opts.onStatus?.('Preparing…');
    const gltf = await gltfLoader(this.renderer).parseAsync(exactBuffer(bytes), basePath);
    if (this.disposed) {
      disposeObject(gltf.scene);
      return NOTHING;
    }
    const triangles = countTriangles(gltf.scene);
    if (triangles > BUDGET.triangles) {
      disposeObject(gltf.scene);
      throw new Error(overTriangleLimit(triangles));
    }
    this.show(gltf.scene);
    const clip = gltf.animations[0];
    if (clip) {
      this.mixer = new AnimationMixer(gltf.scene);
      this.mixer.clipAction(clip).play();
    }
    this.opts.onStatus?.('');
    return { triangles, animation: clip?.name ?? '' };
  }

  private show(model: Object3D): void {
    if (this.model) {
      this.scene.remove(this.model);
      disposeObject(this.model);
    }
    this.model = model;
    this.scene.add(model);
    this.home = frameObject(this.camera, model);
    this.resetView();
  }

  /** A JPEG of the view as it is now, rendered for the occasion. */
  snapshot(quality = 0.85): Promise<Blob> {
    this.renderer.render(this.scene, this.camera);
    return new Promise((resolve, reject) => {
      this.canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("Couldn't take a picture of the model."))), 'image/jpeg', quality);
    });
  }

  resetView(): void {
    if (!this.home) return;
    this.camera.position.copy(this.home.pos);
    this.controls.target.copy(this.home.target);
    this.controls.update();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.abort.abort(new DOMException('The 3D view was closed.', 'AbortError'));
    cancelAnimationFrame(this.frame);
    clearTimeout(this.resumeTimer);
    this.resizeObs.disconnect();
    this.visObs.disconnect();
    this.controls.dispose();
    this.mixer?.stopAllAction();
    if (this.model) disposeObject(this.model);
    this.environment?.dispose();
    this.renderer.dispose();
    this.renderer.forceContextLoss();
    this.canvas.remove();
  }
}
