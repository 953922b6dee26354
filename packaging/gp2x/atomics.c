/* The atomic operations the compiler calls for an ARMv4T core, as plain ones:
 * the core has no exclusive loads and stores, Linux 2.4 no user helpers, and
 * the program one thread (the C library keeps a single thread pointer). A
 * signal handler that shares such an object with the interrupted code is not
 * served; the program has none. */
#include <stdint.h>

/* Defines the functions for objects of n bytes; type must be the unsigned integer of that width,
   and p aligned for it. Each update loads and stores in separate steps, so its result holds only
   while nothing else writes the object in between; the order arguments change nothing.
   Compare-exchange hands back what it saw: with 7 stored and 5 expected it leaves the 7, writes 7
   to *expected and returns 0. With equal values it swaps without fail, weak or not. The __sync
   compare-and-swap returns the old value either way, so the bool form learns of a swap by
   comparing that with expected. */
#define SIZED(n, type)                                                                             \
    type __atomic_load_##n(const volatile void* p, int order) {                                    \
        (void)order;                                                                               \
        return *(const volatile type*)p;                                                           \
    }                                                                                              \
    void __atomic_store_##n(volatile void* p, type v, int order) {                                 \
        (void)order;                                                                               \
        *(volatile type*)p = v;                                                                    \
    }                                                                                              \
    type __atomic_exchange_##n(volatile void* p, type v, int order) {                              \
        (void)order;                                                                               \
        type old = *(volatile type*)p;                                                             \
        *(volatile type*)p = v;                                                                    \
        return old;                                                                                \
    }                                                                                              \
    _Bool __atomic_compare_exchange_##n(volatile void* p, void* expected, type desired,            \
                                        _Bool weak, int success, int failure) {                    \
        (void)weak, (void)success, (void)failure;                                                  \
        type old = *(volatile type*)p;                                                             \
        if (old == *(type*)expected) {                                                             \
            *(volatile type*)p = desired;                                                          \
            return 1;                                                                              \
        }                                                                                          \
        *(type*)expected = old;                                                                    \
        return 0;                                                                                  \
    }                                                                                              \
    type sync_val_compare_and_swap_##n(volatile void* p, type expected,                            \
                                       type desired) __asm__("__sync_val_compare_and_swap_" #n);   \
    type sync_val_compare_and_swap_##n(volatile void* p, type expected, type desired) {            \
        type old = *(volatile type*)p;                                                             \
        if (old == expected)                                                                       \
            *(volatile type*)p = desired;                                                          \
        return old;                                                                                \
    }                                                                                              \
    _Bool sync_bool_compare_and_swap_##n(volatile void* p, type expected, type desired) __asm__(   \
        "__sync_bool_compare_and_swap_" #n);                                                       \
    _Bool sync_bool_compare_and_swap_##n(volatile void* p, type expected, type desired) {          \
        return sync_val_compare_and_swap_##n(p, expected, desired) == expected;                    \
    }                                                                                              \
    type sync_lock_test_and_set_##n(volatile void* p,                                              \
                                    type v) __asm__("__sync_lock_test_and_set_" #n);               \
    type sync_lock_test_and_set_##n(volatile void* p, type v) {                                    \
        return __atomic_exchange_##n(p, v, 0);                                                     \
    }                                                                                              \
    void sync_lock_release_##n(volatile void* p) __asm__("__sync_lock_release_" #n);               \
    void sync_lock_release_##n(volatile void* p) {                                                 \
        *(volatile type*)p = 0;                                                                    \
    }                                                                                              \
    OPERATION(n, type, add, old + v)                                                               \
    OPERATION(n, type, sub, old - v)                                                               \
    OPERATION(n, type, and, old& v)                                                                \
    OPERATION(n, type, or, old | v)                                                                \
    OPERATION(n, type, xor, old ^ v)                                                               \
    OPERATION(n, type, nand, ~(old & v))

/* The fetch-then-operate and operate-then-fetch forms of both families. */
#define OPERATION(n, type, name, result)                                                           \
    type __atomic_fetch_##name##_##n(volatile void* p, type v, int order) {                        \
        (void)order;                                                                               \
        type old = *(volatile type*)p;                                                             \
        *(volatile type*)p = (type)(result);                                                       \
        return old;                                                                                \
    }                                                                                              \
    type __atomic_##name##_fetch_##n(volatile void* p, type v, int order) {                        \
        (void)order;                                                                               \
        type old = *(volatile type*)p;                                                             \
        return *(volatile type*)p = (type)(result);                                                \
    }                                                                                              \
    type sync_fetch_and_##name##_##n(volatile void* p,                                             \
                                     type v) __asm__("__sync_fetch_and_" #name "_" #n);            \
    type sync_fetch_and_##name##_##n(volatile void* p, type v) {                                   \
        return __atomic_fetch_##name##_##n(p, v, 5);                                               \
    }                                                                                              \
    type sync_##name##_and_fetch_##n(volatile void* p,                                             \
                                     type v) __asm__("__sync_" #name "_and_fetch_" #n);            \
    type sync_##name##_and_fetch_##n(volatile void* p, type v) {                                   \
        return __atomic_##name##_fetch_##n(p, v, 5);                                               \
    }

/* Both macros expand only here, which is why SIZED can use OPERATION above its definition. The
   result argument, such as old + v, is pasted into bodies whose variables are named old and v, so
   those names must stay. One- and two-byte values are promoted to int for the arithmetic, and the
   cast back to type makes them wrap: for one byte, 255 + 1 gives 256 and stores 0, 0 - 1 stores
   255, and nand of 0x0f and 0x3c gives ~0x0c, stored as 0xf3. In the first case fetch_add returns
   255 and add_fetch returns 0. */
SIZED(1, uint8_t)
SIZED(2, uint16_t)
SIZED(4, uint32_t)
SIZED(8, uint64_t)

void sync_synchronize(void) __asm__("__sync_synchronize");
/* The __sync names belong to compiler built-ins, so the definitions, here and in the macros, have
   plain C names and get the names the linker looks for from assembler labels. GCC takes such a
   label on a declaration but not on a definition, hence the separate declaration before each of
   them. A changed signature has to be changed in both places. */
void sync_synchronize(void) {
    /* An empty instruction with a memory clobber puts nothing in the program, but the compiler may
       not keep memory values in registers across it or move loads and stores past it, even where
       this body is inlined. The volatile accesses in the macros are ordered only among themselves,
       so ordinary accesses around them get their order from a barrier like this one. A single
       thread sees its own loads and stores in program order, so it needs no barrier instruction
       from the core. */
    __asm__ __volatile__("" ::: "memory");
}
