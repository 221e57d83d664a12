// Entry points for the outside functions of the static FFmpeg libraries, each loading its library
// at the first call (x86-64 System V).
//
// Each function F is a jump through its slot. The slot starts at F's stub, which pushes F's index
// and enters the common resolver; the resolver keeps every argument register, asks
// CorvaneResolveLazyImport for F's address (which also fills the slot, so later calls jump
// straight there) and jumps to it with the caller's arguments and return address untouched.

    .text

corvane_lazy_resolve:
    // (%rsp): the index, 8(%rsp): the caller's return address.
    pushq %rbp
    movq %rsp, %rbp
    subq $192, %rsp
    andq $-16, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movq %r10, 56(%rsp)
    movdqa %xmm0, 64(%rsp)
    movdqa %xmm1, 80(%rsp)
    movdqa %xmm2, 96(%rsp)
    movdqa %xmm3, 112(%rsp)
    movdqa %xmm4, 128(%rsp)
    movdqa %xmm5, 144(%rsp)
    movdqa %xmm6, 160(%rsp)
    movdqa %xmm7, 176(%rsp)
    movq 8(%rbp), %rdi
    call CorvaneResolveLazyImport
    movq %rax, %r11
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movq 48(%rsp), %rax
    movq 56(%rsp), %r10
    movdqa 64(%rsp), %xmm0
    movdqa 80(%rsp), %xmm1
    movdqa 96(%rsp), %xmm2
    movdqa 112(%rsp), %xmm3
    movdqa 128(%rsp), %xmm4
    movdqa 144(%rsp), %xmm5
    movdqa 160(%rsp), %xmm6
    movdqa 176(%rsp), %xmm7
    movq %rbp, %rsp
    popq %rbp
    addq $8, %rsp
    jmp *%r11

    // The slots, in the order of lazy_imports.inc; CorvaneResolveLazyImport fills them.
    .data
    .balign 8
    .globl corvane_lazy_slots
corvane_lazy_slots:

    .set corvane_lazy_index, 0

#define CORVANE_LAZY_IMPORT(library, name)                                                             \
    .text;                                                                                             \
    .globl name;                                                                                       \
    .type name, @function;                                                                             \
    name:                                                                                              \
    jmp *corvane_slot_##name(%rip);                                                                    \
    corvane_stub_##name:                                                                               \
    pushq $corvane_lazy_index;                                                                         \
    jmp corvane_lazy_resolve;                                                                          \
    .size name, .- name;                                                                               \
    .data;                                                                                             \
    corvane_slot_##name:                                                                               \
    .quad corvane_stub_##name;                                                                         \
    .set corvane_lazy_index, corvane_lazy_index + 1;

#include "lazy_imports.inc"

    .section .note.GNU-stack, "", @progbits
