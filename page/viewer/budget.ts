// The limits every 3D model is held to, and whether the main pointer is a finger. Kept apart from
// three.js so that callers reading a limit load nothing large.

export const BUDGET = Object.freeze({ bytes: 64 * 1024 * 1024, triangles: 1_500_000 });

/** Whether the device's main pointer was coarse when the viewer loaded. */
export const TOUCH: boolean = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;

/** The refusal of a model with too many triangles, both numbers in the user's locale. */
export function overTriangleLimit(count: number): string {
  return `Over the triangle limit (${count.toLocaleString()} > ${BUDGET.triangles.toLocaleString()})`;
}
