#pragma once
// The process's terminate handler: it reports why the process ends, through the error writer and
// so into the log, and aborts.

namespace Qor::Engine::Diagnostics {

// Writes "Unhandled exception: MESSAGE" (the exception's what() text, or "unknown" for an
// exception of another type and for none) and aborts. A writer's or the ring's lock held by a
// thread that will never release it (a thread that ended the process in the middle of a write) is
// waited for at most one second; the line then goes straight to standard error.
[[noreturn]] void OnTerminate();

} // namespace Qor::Engine::Diagnostics
