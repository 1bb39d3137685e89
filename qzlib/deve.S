@ Start-up object of a terminal application (deve.o). Its section QZDEVE is
@ linked first, at the image's entry: the terminal OS loads the image at its
@ read-only base and calls the entry with a return address in lr.
@
@ The start-up code keeps the OS's registers, clears the zero-initialised
@ data, moves to the application's own stack, runs the static constructors,
@ calls htmain and returns htmain's result to the OS on the OS's stack.
@ Static destructors are not run: the application ends with htmain.

@ The application's stack. The field book goes about 4.6 KiB deep through
@ the differential test's scripts (which prints the figure); the deepest
@ chain of its calls, callbacks and virtual calls included, takes about
@ 5.2 KiB by the frames its code reserves. 8 KiB leaves room above both.
        .equ    QZ_STACK_SIZE, 8192

        .section QZDEVE, "ax", %progbits
        .arm
        .global __qz_entry
        .type   __qz_entry, %function
__qz_entry:
        stmfd   sp!, {r4-r11, lr}

        ldr     r0, =__bss_start__
        ldr     r1, =__bss_end__
        mov     r2, #0
1:      cmp     r0, r1
        strlo   r2, [r0], #4
        blo     1b

        ldr     r0, =__qz_os_sp
        str     sp, [r0]
        ldr     sp, =__qz_stack + QZ_STACK_SIZE

        ldr     r4, =__init_array_start
        ldr     r5, =__init_array_end
2:      cmp     r4, r5
        bhs     3f
        ldr     r3, [r4], #4
        mov     lr, pc
        bx      r3
        b       2b

3:      bl      htmain
        @ htmain's result goes back to the OS through _exit.
        .size   __qz_entry, . - __qz_entry

@ The C library's exit (abort ends here too): back to the OS on its own
@ stack, with the status in r0 as if htmain had returned it.
        .global _exit
        .type   _exit, %function
_exit:
        ldr     r1, =__qz_os_sp
        ldr     sp, [r1]
        ldmfd   sp!, {r4-r11, lr}
        bx      lr
        .size   _exit, . - _exit
        .ltorg

@ Static objects register their destructors here; they are never run.
        .global __aeabi_atexit
        .type   __aeabi_atexit, %function
__aeabi_atexit:
        mov     r0, #0
        bx      lr
        .size   __aeabi_atexit, . - __aeabi_atexit

        .data
        .balign 4
__qz_os_sp:
        .word   0
        .global __dso_handle
__dso_handle:
        .word   0

        .bss
        .balign 8
        .global __qz_stack
__qz_stack:
        .space  QZ_STACK_SIZE
        .size   __qz_stack, QZ_STACK_SIZE
