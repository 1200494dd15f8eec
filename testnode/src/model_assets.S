/* The demo 3D models made by demo/make-models.mjs, linked into the executable. */
    .section .rodata
    .balign 16
.macro model name, file
    .global qav_model_\name
    .global qav_model_\name\()_end
qav_model_\name:
    .incbin "\file"
qav_model_\name\()_end:
    .byte 0
    .balign 16
.endm
    model draco, "cube-draco.glb"
    model ktx2, "cube-ktx2.glb"
    model meshopt, "cube-meshopt.glb"
    model animated, "cube-animated.glb"
    model at_limit, "triangles-at-limit.glb"
    model over_limit, "triangles-over-limit.glb"
    .section .note.GNU-stack,"",@progbits
