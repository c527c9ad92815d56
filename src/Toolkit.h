#pragma once

namespace tallyport {
// Settings the toolkit reads from the environment, made before the
// application object exists. A value the operator set stays.
void prepareToolkit();

// How the process's allocator hands memory back, set before the first large
// allocation. A value the operator set in the environment stays.
void prepareMemory();
} // namespace tallyport
