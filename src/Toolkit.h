#pragma once

namespace tallyport {
// Settings the toolkit reads from the environment, made before the
// application object exists. A value the operator set stays.
void prepareToolkit();

// Where no OpenGL context can be made (a board without a GPU, a platform
// without OpenGL) the screens are drawn by the software renderer, and a line
// says so; a renderer the operator chose stays. Called once the application
// object exists, before the first window.
void chooseRenderer();

// How the process's allocator hands memory back, set before the first large
// allocation. A value the operator set in the environment stays.
void prepareMemory();

// Gives the pages of freed heap back to the system, wherever they lie in the
// heap; the allocator on its own gives back only what is free at its top.
void releaseFreedMemory();
} // namespace tallyport
