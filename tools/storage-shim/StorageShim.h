#pragma once

// A slow SD card for tests and soaks, without one: linked into a test program
// (or preloaded into the real one, as libstorage_shim.so) it takes the place
// of fsync and fdatasync. Each call first waits TALLYPORT_SYNC_DELAY_MS
// milliseconds (0 when unset), as a card does for one sync, then syncs. What
// the calls made on the process's main thread cost it is recorded, since the
// main thread is the one that draws the screens.
extern "C" {
// Syncs made on the main thread since the last reset, and the longest of them
// in microseconds.
int tallyport_shim_main_syncs();
long long tallyport_shim_worst_main_sync_us();
void tallyport_shim_reset();
// Syncs made on any thread since the last reset.
int tallyport_shim_all_syncs();
}
