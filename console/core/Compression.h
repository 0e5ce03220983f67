#pragma once

namespace sc {

// How a backup is compressed (backup/compress).
enum class Compression { None, Gzip, Zstd };

} // namespace sc
