/* The demo media, linked into the executable (see testnode/demo/). */
    .section .rodata
    .balign 16
.macro asset name, file
    .global qav_demo_\name
    .global qav_demo_\name\()_end
qav_demo_\name:
    .incbin "\file"
qav_demo_\name\()_end:
    .byte 0
    .balign 16
.endm
    asset clip_mp4, "clip.mp4"
    asset clip_thumb_jpg, "clip-thumb.jpg"
    asset sunrise_jpg, "sunrise.jpg"
    asset tone_ogg, "tone.ogg"
    asset cube_glb, "cube.glb"
    asset starter_kit_zip, "starter-kit.zip"
    asset avatar_alice_jpg, "avatar-alice.jpg"
    asset avatar_bob_jpg, "avatar-bob.jpg"
    .section .note.GNU-stack,"",@progbits
