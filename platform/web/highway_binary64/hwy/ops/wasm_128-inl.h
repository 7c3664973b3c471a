// Highway's WebAssembly target with binary64 lanes: the web build puts this folder before
// Highway's headers where their WebAssembly target has none, so that highway.h, including
// its target's header, gets Highway's own and then the project's binary64 operations.
#include_next <hwy/ops/wasm_128-inl.h>

#include "platform/web/wasm_binary64-inl.h"
