/*
 * Single-steps code through memory traps and logs its effect on the window. trace_calls closes the
 * window and runs the code; a touch raises SIGSEGV, where on_fault logs the offset, opens the
 * window, snapshots it and arms a stop after one instruction. That stop enters on_step, which
 * compares the window with the snapshot, applies a due injection and closes the window again. The
 * handlers and trace_calls share file-level state, so one trace can run at a time, and
 * trace_window must have mapped the region first.
 */
#include "register_trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

const std::size_t max_log = 1024;

unsigned char* region;
std::size_t page_size;
std::size_t window_pages;
volatile unsigned short* window;
unsigned short before[window_bytes / 2];

// Fixed arrays, because the handlers can interrupt code at a point where allocating memory is not
// allowed. A full log sets overflow instead of growing.
unsigned int access_log[max_log];
std::size_t access_count;
Reg change_log[max_log];
std::size_t change_count;
Injection injection;
bool overflow;

#if defined(__arm__) || defined(__aarch64__)
#define PLANTED_STEP 1
std::uint32_t* planted_at;
std::uint32_t planted_over;
#endif
#if defined(__arm__)
const std::uint32_t undefined_insn = 0xE7F000F0;
#elif defined(__aarch64__)
const std::uint32_t undefined_insn = 0x00000000; // UDF #0
#endif

// Uses write and abort because both may be called from a signal handler, unlike stdio, and
// on_fault and on_step report their errors here.
void fail(const char* message) {
    ssize_t written = write(2, message, std::strlen(message));
    (void)written;
    abort();
}

void set_window_access(int prot) {
    if (mprotect(region, window_pages * page_size, prot) != 0)
        fail("register trace: mprotect of the window failed\n");
}

#if defined(PLANTED_STEP)
void set_code_access(std::uint32_t* insn, int prot) {
    std::uintptr_t page = reinterpret_cast<std::uintptr_t>(insn) & ~(page_size - 1);
    if (mprotect(reinterpret_cast<void*>(page), page_size, prot) != 0)
        fail("register trace: mprotect of the code failed\n");
}

void write_insn(std::uint32_t* at, std::uint32_t insn) {
    // PROT_EXEC stays on during the write, since the running handler may sit on the same page.
    set_code_access(at, PROT_READ | PROT_WRITE | PROT_EXEC);
    *at = insn;
    // Without this the processor could still fetch the old word from its instruction cache.
    __builtin___clear_cache(reinterpret_cast<char*>(at), reinterpret_cast<char*>(at + 1));
    set_code_access(at, PROT_READ | PROT_EXEC);
}
#endif

void on_fault(int, siginfo_t* info, void* context) {
    unsigned char* addr = static_cast<unsigned char*>(info->si_addr);
    unsigned char* start =
        const_cast<unsigned char*>(reinterpret_cast<volatile unsigned char*>(window));
    if (addr < start || addr >= start + window_bytes) {
        // Not a register: let the fault happen for real.
        signal(SIGSEGV, SIG_DFL);
        // Returning repeats the faulting instruction, which now ends the process under the default
        // action.
        return;
    }
    if (access_count < max_log)
        access_log[access_count++] = static_cast<unsigned int>(addr - start);
    else
        overflow = true;
    // The window must be open before the snapshot loop, or the handler would fault on its own
    // reads.
    set_window_access(PROT_READ | PROT_WRITE);
    for (unsigned int i = 0; i < window_bytes / 2; ++i)
        before[i] = window[i];
    ucontext_t* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    // With the trap flag set in the saved flags, one instruction runs after the return and then
    // SIGTRAP arrives.
    uc->uc_mcontext.gregs[REG_EFL] |= 0x100;
#elif defined(__arm__)
    if (uc->uc_mcontext.arm_cpsr & 0x20)
        fail("register trace: Thumb code is not supported\n");
    planted_at = reinterpret_cast<std::uint32_t*>(uc->uc_mcontext.arm_pc + 4);
    planted_over = *planted_at;
    write_insn(planted_at, undefined_insn);
#elif defined(__aarch64__)
    planted_at = reinterpret_cast<std::uint32_t*>(uc->uc_mcontext.pc + 4);
    planted_over = *planted_at;
    write_insn(planted_at, undefined_insn);
#else
    (void)uc;
    fail("register trace: unsupported processor\n");
#endif
}

// Runs once the trapped instruction has completed.
void on_step(int, siginfo_t*, void* context) {
    ucontext_t* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    uc->uc_mcontext.gregs[REG_EFL] &= ~0x100;
#elif defined(__arm__)
    if (reinterpret_cast<std::uint32_t*>(uc->uc_mcontext.arm_pc) != planted_at)
        fail("register trace: undefined instruction outside the trace\n");
    write_insn(planted_at, planted_over);
#elif defined(__aarch64__)
    if (reinterpret_cast<std::uint32_t*>(uc->uc_mcontext.pc) != planted_at)
        fail("register trace: undefined instruction outside the trace\n");
    write_insn(planted_at, planted_over);
#else
    (void)uc;
#endif
    // Index of the first change this instruction may add, so the injection test below matches only
    // in the step that logged the wanted change. An after_change of -1 never matches.
    int first = static_cast<int>(change_count);
    for (unsigned int i = 0; i < window_bytes / 2; ++i) {
        unsigned short now = window[i];
        // A write that stores the value already present shows up in the accesses but not in the
        // changes.
        if (now == before[i])
            continue;
        if (change_count == max_log)
            overflow = true;
        else
            change_log[change_count++] = {i * 2, now};
    }
    // Applied after the comparison, so the injected bits are not logged; the next on_fault takes
    // them into its snapshot.
    if (injection.after_change >= first && injection.after_change < static_cast<int>(change_count))
        window[injection.offset / 2] |= static_cast<unsigned short>(injection.bits);
    set_window_access(PROT_NONE);
}

#if defined(PLANTED_STEP)
const int step_signal = SIGILL;
#else
const int step_signal = SIGTRAP;
#endif

} // namespace

void PrintTo(const Reg& reg, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X=0x%04X", reg.offset, reg.value);
    *os << text;
}

bool trace_supported() {
#if defined(__x86_64__) || defined(PLANTED_STEP)
    return true;
#else
    return false;
#endif
}

volatile unsigned short* trace_window() {
    if (window != nullptr)
        return window;
    page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 0x3B4A (15178) bytes round up to 4 pages, and the window starts 16384
    // - 15178 = 1206 bytes into the region.
    window_pages = (window_bytes + page_size - 1) / page_size;
    std::size_t length = (window_pages + 1) * page_size;
    void* mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        fail("register trace: mmap failed\n");
    region = static_cast<unsigned char*>(mapped);
    if (mprotect(region + window_pages * page_size, page_size, PROT_NONE) != 0)
        fail("register trace: guard page failed\n");
    window = reinterpret_cast<volatile unsigned short*>(region + window_pages * page_size -
                                                        window_bytes);
    return window;
}

Trace trace_calls(const std::function<void()>& code, Injection inject) {
    Trace trace;
#if defined(__x86_64__) || defined(PLANTED_STEP)
    trace_window();
    access_count = 0;
    change_count = 0;
    overflow = false;
    injection = inject;

    struct sigaction fault = {}, step = {}, old_fault, old_step;
    fault.sa_sigaction = on_fault;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    step.sa_sigaction = on_step;
    step.sa_flags = SA_SIGINFO;
    sigemptyset(&step.sa_mask);
    sigaction(SIGSEGV, &fault, &old_fault);
    sigaction(step_signal, &step, &old_step);

    set_window_access(PROT_NONE);
    code();
    set_window_access(PROT_READ | PROT_WRITE);

    sigaction(step_signal, &old_step, nullptr);
    sigaction(SIGSEGV, &old_fault, nullptr);
    // A cut-off log would make comparisons misleading, so overflow aborts instead of returning a
    // partial trace.
    if (overflow)
        fail("register trace: too many accesses\n");
    trace.accesses.assign(access_log, access_log + access_count);
    trace.changes.assign(change_log, change_log + change_count);
#else
    (void)code;
    (void)inject;
#endif
    return trace;
}
