@ A minimal start-up for the emulator's test images: stack, zeroed bss,
@ static constructors, guest_main, and back to the caller with its result.
@ Always ARM state; guest_main may be Thumb code, so it is entered with bx.
    .syntax unified
    .arm
    .section .text.start, "ax"
    .global _start
_start:
    mov r11, lr
    ldr sp, =__stack_top
    ldr r0, =__bss_start
    ldr r1, =__bss_end
    mov r2, #0
1:  cmp r0, r1
    strlo r2, [r0], #4
    blo 1b
    ldr r4, =__init_array_start
    ldr r5, =__init_array_end
2:  cmp r4, r5
    bhs 3f
    ldr r3, [r4], #4
    mov lr, pc
    bx r3
    b 2b
3:  ldr r3, =guest_main
    mov lr, pc
    bx r3
    mov lr, r11
    bx lr
    .ltorg
