#pragma once

namespace tallyport {
// Settings the toolkit reads from the environment, made before the
// application object exists. A value the operator set stays.
void prepareToolkit();

// How the process's allocator hands memory back, set before the first large
// allocation. A value the operator set in the environment stays.
void prepareMemory();

// Gives the pages of freed heap back to the system, wherever they lie in the
// heap; the allocator on its own gives back only what is free at its top.
void releaseFreedMemory();
} // namespace tallyport
