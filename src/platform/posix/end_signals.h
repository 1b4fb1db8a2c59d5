#pragma once
// SIGTERM and SIGINT, the usual way to end a saver, as one more source of the message loop: they
// end the saver's windows as the platform's close of a window does, so that the saver gives back
// its context and the process ends through its own loop, with status 0.
//  [~] emulated: the end of the session that the platform would announce, by a signalfd

namespace posix {

// Blocks the two signals in the calling thread, which the threads it starts later inherit, and
// adds their source to the main loop; on either, end_windows destroys every window of the saver.
// Called once, before the process starts a thread.
void watch_end_signals(void (*end_windows)());

}  // namespace posix
