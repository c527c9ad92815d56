#pragma once

namespace tallyport {
// The screens' bundle, and the type of ours that main.qml imports, live in
// the static core library; static libraries only register them when asked to.
void initResources();
} // namespace tallyport
