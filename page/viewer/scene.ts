// What the viewer does with a parsed model: count its triangles, frame it, and free it.
import { Box3, Vector3, type Material, type Object3D, type PerspectiveCamera, type Texture } from 'three';

export interface Home {
  pos: Vector3;
  target: Vector3;
}

interface MeshLike {
  isMesh?: boolean;
  geometry?: {
    index: { count: number } | null;
    attributes: { position?: { count: number } };
    dispose(): void;
  };
  material?: Material | Material[];
}

/** Index count (or position count without an index) over 3, summed over every mesh, rounded. */
export function countTriangles(root: Object3D): number {
  let triangles = 0;
  root.traverse((node) => {
    const mesh = node as unknown as MeshLike;
    if (!mesh.isMesh || !mesh.geometry) return;
    const { index, attributes } = mesh.geometry;
    triangles += (index ? index.count : (attributes.position?.count ?? 0)) / 3;
  });
  return Math.round(triangles);
}

// The camera sits up, to the right and in front of the model.
const VIEW_DIRECTION = new Vector3(0.6, 0.35, 1).normalize();

/** Fits the camera's planes to the object and gives the position and target that show it whole. */
export function frameObject(camera: PerspectiveCamera, object: Object3D): Home {
  const box = new Box3().setFromObject(object);
  const target = box.isEmpty() ? new Vector3() : box.getCenter(new Vector3());
  const diagonal = box.isEmpty() ? 0 : box.getSize(new Vector3()).length();
  const halfFov = (camera.fov * Math.PI) / 360;
  const distance = (Math.max(diagonal / 2, 0.001) / Math.sin(halfFov)) * 1.3;
  camera.near = distance / 100;
  camera.far = distance * 100;
  camera.updateProjectionMatrix();
  return { pos: target.clone().addScaledVector(VIEW_DIRECTION, distance), target };
}

function texturesOf(material: Material): Texture[] {
  return Object.values(material).filter((value): value is Texture => (value as Texture | null)?.isTexture === true);
}

/** Frees the geometry, materials and textures of every mesh under the root. */
export function disposeObject(root: Object3D): void {
  root.traverse((node) => {
    const mesh = node as unknown as MeshLike;
    if (!mesh.isMesh) return;
    mesh.geometry?.dispose();
    const materials = Array.isArray(mesh.material) ? mesh.material : mesh.material ? [mesh.material] : [];
    for (const material of materials) {
      for (const texture of texturesOf(material)) texture.dispose();
      material.dispose();
    }
  });
}
