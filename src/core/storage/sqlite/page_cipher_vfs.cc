/*
 * Puts a cipher between SQLite and the default VFS. VfsOpen sorts each file into a kind by its
 * open flags and places a small header before the underlying file object; from then on SQLite
 * calls kCipherMethods, whose read and write functions transform the bytes by kind while locks,
 * syncs and sizes pass straight through. Database and log access is widened to whole cipher units,
 * using the spans that SpanAt computes. File sizes and offsets are the same above and below the
 * cipher, which is why the other calls can be forwarded unchanged.
 */
#include "core/storage/sqlite/page_cipher_vfs.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include <mbedtls/aes.h>

namespace {

// Signed, so that it mixes with SQLite's signed 64-bit offsets without conversions.
constexpr int64_t kUnit = static_cast<int64_t>(PageCipher::kUnitSize);
// This and the frame header size are fixed by SQLite's log format; the span arithmetic depends on
// both.
constexpr int64_t kWalHeaderSize = 32;
constexpr int64_t kWalFrameHeaderSize = 24;

enum class FileKind {
  kPlain,     // passed through unchanged (super-journals and the like)
  kDatabase,  // 1024-byte units from the start of the file
  kWal,       // headers plain, frame pages in 1024-byte units
  kJournal,   // page images (reads and writes of whole units) enciphered
  kTemp,      // offset-keyed stream with a key of the file's own
};

// Counter-mode stream over a temporary file: the keystream of byte i is
// AES(key, nonce || i / 16), so any read or write at any offset works.
class TempFileStream {
 public:
  TempFileStream() { mbedtls_aes_init(&ctx_); }
  ~TempFileStream() { mbedtls_aes_free(&ctx_); }
  // Must succeed before Apply is used. The key exists only in this object's context, so the file's
  // contents cannot be read back once the handle is closed. A short count from getrandom is
  // treated as a failure.
  bool Init() {
    unsigned char key[16];
    if (getrandom(key, sizeof(key), 0) != sizeof(key)) return false;
    if (getrandom(nonce_, sizeof(nonce_), 0) != sizeof(nonce_)) return false;
    bool ok = mbedtls_aes_setkey_enc(&ctx_, key, 128) == 0;
    std::memset(key, 0, sizeof(key));
    return ok;
  }
  // XORs the keystream in place, so the same call enciphers and deciphers. Offset 20 with size 20
  // starts in block 1 at byte 4 and takes 12 bytes, then takes the first 8 bytes of block 2. The
  // result for a byte depends only on its file offset, not on how reads and writes are cut up.
  void Apply(int64_t offset, uint8_t* data, int64_t size) {
    int64_t pos = offset;
    const int64_t end = offset + size;
    while (pos < end) {
      uint64_t block = static_cast<uint64_t>(pos) / 16;
      unsigned char counter[16];
      unsigned char stream[16];
      std::memcpy(counter, nonce_, 8);
      // The block number goes in big-endian, after the 8 nonce bytes, so each block of the file
      // has a counter of its own.
      for (int i = 0; i < 8; ++i) counter[8 + i] = static_cast<unsigned char>(block >> (56 - 8 * i));
      mbedtls_aes_crypt_ecb(&ctx_, MBEDTLS_AES_ENCRYPT, counter, stream);
      int64_t in_block = pos % 16;
      int64_t take = std::min<int64_t>(16 - in_block, end - pos);
      for (int64_t i = 0; i < take; ++i) data[pos - offset + i] ^= stream[in_block + i];
      pos += take;
    }
  }

 private:
  mbedtls_aes_context ctx_;
  unsigned char nonce_[8] = {};
};

// Per-handle state, allocated by VfsOpen and deleted by CipherClose. |real| points into the memory
// SQLite allocated for the handle and |cipher| is borrowed from the PageCipherVfs, so neither is
// freed here. |temp| is set for kTemp files only.
struct FileState {
  sqlite3_file* real = nullptr;
  const PageCipher* cipher = nullptr;
  FileKind kind = FileKind::kPlain;
  int64_t wal_page_size = 0;  // 0 until known
  std::unique_ptr<TempFileStream> temp;
  std::vector<uint8_t> scratch;
};

// The object SQLite allocates (szOsFile bytes): our header, then the file
// object of the underlying VFS.
struct CipherFile {
  // Must stay the first member: SQLite holds a sqlite3_file pointer, and State casts it back to
  // CipherFile.
  sqlite3_file base;
  FileState* state;
};

// Rounded up to a multiple of 16 so that the underlying file object behind the header is suitably
// aligned: a 16-byte header gives 16, a 17-byte one would give 32. The constructor adds the same
// offset to szOsFile; the two must agree or the underlying VFS would write past the allocation.
constexpr int kRealOffset = static_cast<int>((sizeof(CipherFile) + 15) / 16 * 16);

FileState* State(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f)->state; }

// One run of bytes in a file: a plain run or one cipher unit.
struct Span {
  int64_t start;
  int64_t size;
  bool enciphered;
};

// Takes the page size from bytes 8 to 11 of the log header, big-endian: 00 00 10 00 gives 4096.
// The format writes 65536 as 1. Only a power of two from 512 to 65536 is accepted and remembered;
// the fallback is not stored, so a later call looks at the header again.
int64_t WalPageSize(FileState* f) {
  if (f->wal_page_size != 0) return f->wal_page_size;
  unsigned char b[4];
  if (f->real->pMethods->xRead(f->real, b, 4, 8) == SQLITE_OK) {
    uint32_t v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    if (v == 1) v = 65536;
    if (v >= 512 && v <= 65536 && (v & (v - 1)) == 0) {
      f->wal_page_size = v;
      return v;
    }
  }
  return kUnit;  // no header yet: the page size this system always uses
}

// Finds the run that holds |pos|. With 4096-byte pages a frame is 4120 bytes: position 2000 lies
// in the frame at 32, 1968 bytes in, so 1944 bytes into its page; that is unit 1, which starts at
// 32 + 24 + 1024 = 1080. Only database and log files may be passed, as every other kind would be
// treated as a log.
Span SpanAt(FileState* f, int64_t pos) {
  if (f->kind == FileKind::kDatabase) return {pos / kUnit * kUnit, kUnit, true};
  // Write-ahead log.
  if (pos < kWalHeaderSize) return {0, kWalHeaderSize, false};
  const int64_t page = WalPageSize(f);
  // Pages smaller than 1024 bytes form one unit each, so a unit never runs into the next frame
  // header.
  const int64_t unit = std::min(page, kUnit);
  const int64_t frame = kWalFrameHeaderSize + page;
  const int64_t frame_start = kWalHeaderSize + (pos - kWalHeaderSize) / frame * frame;
  const int64_t in_frame = pos - frame_start;
  if (in_frame < kWalFrameHeaderSize) return {frame_start, kWalFrameHeaderSize, false};
  const int64_t u = (in_frame - kWalFrameHeaderSize) / unit;
  return {frame_start + kWalFrameHeaderSize + u * unit, unit, true};
}

// The buffer grows but never shrinks, and holds leftovers of earlier calls. The pointer is good
// until the next call for the same file, so a caller must not hold two at once.
uint8_t* Scratch(FileState* f, int64_t size) {
  if (f->scratch.size() < static_cast<size_t>(size)) f->scratch.resize(static_cast<size_t>(size));
  return f->scratch.data();
}

int64_t RealFileSize(FileState* f) {
  sqlite3_int64 size = 0;
  if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) return 0;
  return size;
}

// Reads [start, start+size) of a database or log file, where both ends are
// span boundaries, into |out| and deciphers it. Units past the end of the
// file read as zeros, as SQLite expects of a short read.
int ReadAligned(FileState* f, uint8_t* out, int64_t size, int64_t start) {
  int rc = f->real->pMethods->xRead(f->real, out, static_cast<int>(size), start);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  int64_t valid = size;
  // SQLite's short-read code does not say how many bytes arrived, so the count is derived from the
  // file size: 2048 bytes asked for at 4096 in a 5120-byte file leave 1024 valid. The first unit
  // is deciphered and the second zeroed.
  if (rc == SQLITE_IOERR_SHORT_READ) valid = std::clamp<int64_t>(RealFileSize(f) - start, 0, size);
  if (f->kind == FileKind::kDatabase) {
    // Units follow each other from |start|: no span walk on the path of
    // every page read.
    for (int64_t i = 0; i < size; i += kUnit) {
      if (i + kUnit <= valid) {
        f->cipher->Transform(0, out + i, kUnit, out + i);
      } else {
        std::memset(out + i, 0, kUnit);
      }
    }
    return rc;
  }
  // |start| may fall inside a plain header, in which case the span begins before it; that does no
  // harm, because the buffer position is computed for enciphered spans only.
  for (int64_t pos = start; pos < start + size;) {
    Span s = SpanAt(f, pos);
    if (s.enciphered) {
      uint8_t* p = out + (s.start - start);
      if (s.start + s.size <= start + valid) {
        f->cipher->Transform(0, p, static_cast<size_t>(s.size), p);
      } else {
        std::memset(p, 0, static_cast<size_t>(s.size));
      }
    }
    pos = s.start + s.size;
  }
  return rc;
}

// Widens a request to whole units at each end that falls in enciphered bytes, and leaves plain
// ends alone. Reading 16 bytes at offset 24 of a database gives 0 to 1024, while a log frame
// header read on its own stays as asked. Needs |n| above 0, because the last byte is looked up at
// off + n - 1.
void AlignedRange(FileState* f, int64_t off, int64_t n, int64_t* start, int64_t* end) {
  Span first = SpanAt(f, off);
  Span last = SpanAt(f, off + n - 1);
  *start = first.enciphered ? first.start : off;
  *end = last.enciphered ? last.start + last.size : off + n;
}

int CipherRead(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
  FileState* f = State(file);
  auto* out = static_cast<uint8_t*>(buf);
  switch (f->kind) {
    case FileKind::kPlain:
      return f->real->pMethods->xRead(f->real, buf, amount, offset);
    case FileKind::kTemp: {
      int rc = f->real->pMethods->xRead(f->real, buf, amount, offset);
      if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
      int64_t valid = amount;
      if (rc == SQLITE_IOERR_SHORT_READ) valid = std::clamp<int64_t>(RealFileSize(f) - offset, 0, amount);
      // Only bytes that came from the file are deciphered; running the keystream over the zero
      // fill of a short read would turn it into noise.
      f->temp->Apply(offset, out, valid);
      return rc;
    }
    case FileKind::kJournal: {
      int rc = f->real->pMethods->xRead(f->real, buf, amount, offset);
      // Page images are recognised by length alone: a full read of a multiple of 1024 bytes is
      // deciphered, and anything else is returned as read. CipherWrite applies the same length
      // test, and the two must stay in step.
      if (rc == SQLITE_OK && amount > 0 && amount % kUnit == 0) {
        for (int64_t i = 0; i < amount; i += kUnit) f->cipher->Transform(0, out + i, kUnit, out + i);
      }
      return rc;
    }
    case FileKind::kDatabase:
    case FileKind::kWal:
      break;
  }
  if (amount <= 0) return f->real->pMethods->xRead(f->real, buf, amount, offset);
  // SQLite reads whole database pages at their place: straight in, no copy.
  if (f->kind == FileKind::kDatabase && offset % kUnit == 0 && amount % kUnit == 0) {
    return ReadAligned(f, out, amount, offset);
  }
  // The request cuts through a unit, so the whole units are read into scratch and deciphered
  // there, and only the wanted slice is copied out.
  int64_t start, end;
  AlignedRange(f, offset, amount, &start, &end);
  if (start == offset && end == offset + amount) return ReadAligned(f, out, amount, offset);
  uint8_t* tmp = Scratch(f, end - start);
  int rc = ReadAligned(f, tmp, end - start, start);
  std::memcpy(out, tmp + (offset - start), static_cast<size_t>(amount));
  return rc;
}

int CipherWrite(sqlite3_file* file, const void* buf, int amount, sqlite3_int64 offset) {
  FileState* f = State(file);
  const auto* in = static_cast<const uint8_t*>(buf);
  switch (f->kind) {
    case FileKind::kPlain:
      return f->real->pMethods->xWrite(f->real, buf, amount, offset);
    case FileKind::kTemp: {
      // The caller's buffer is const and remains SQLite's own page data, so enciphering is done in
      // scratch here and in the cases below.
      uint8_t* tmp = Scratch(f, amount);
      std::memcpy(tmp, in, static_cast<size_t>(amount));
      f->temp->Apply(offset, tmp, amount);
      return f->real->pMethods->xWrite(f->real, tmp, amount, offset);
    }
    case FileKind::kJournal: {
      if (amount <= 0 || amount % kUnit != 0) return f->real->pMethods->xWrite(f->real, buf, amount, offset);
      uint8_t* tmp = Scratch(f, amount);
      for (int64_t i = 0; i < amount; i += kUnit) f->cipher->Transform(1, in + i, kUnit, tmp + i);
      return f->real->pMethods->xWrite(f->real, tmp, amount, offset);
    }
    case FileKind::kDatabase:
    case FileKind::kWal:
      break;
  }
  if (amount <= 0) return f->real->pMethods->xWrite(f->real, buf, amount, offset);
  // Has to come before AlignedRange, which lays out frames by this page size. The old value is
  // cleared first, so a header with an unusable size makes WalPageSize read the file again rather
  // than keep the size of the previous log.
  if (f->kind == FileKind::kWal && offset == 0 && amount >= 12) {
    // A new log header carries the page size of the frames that follow.
    f->wal_page_size = 0;
    uint32_t v = (uint32_t{in[8]} << 24) | (uint32_t{in[9]} << 16) | (uint32_t{in[10]} << 8) | in[11];
    if (v == 1) v = 65536;
    if (v >= 512 && v <= 65536 && (v & (v - 1)) == 0) f->wal_page_size = v;
  }
  int64_t start, end;
  AlignedRange(f, offset, amount, &start, &end);
  uint8_t* tmp = Scratch(f, end - start);
  // The neighbouring bytes must be deciphered, patched and enciphered again, since with a chained
  // cipher a change affects the rest of the unit. A short read is fine: units beyond the end come
  // back as zeros, and the write then extends the file to a whole unit.
  if (start != offset || end != offset + amount) {
    // A write that covers part of a unit: re-encipher the whole unit.
    int rc = ReadAligned(f, tmp, end - start, start);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  }
  std::memcpy(tmp + (offset - start), in, static_cast<size_t>(amount));
  for (int64_t pos = start; pos < end;) {
    Span s = SpanAt(f, pos);
    if (s.enciphered) {
      uint8_t* p = tmp + (s.start - start);
      f->cipher->Transform(1, p, static_cast<size_t>(s.size), p);
    }
    pos = s.start + s.size;
  }
  return f->real->pMethods->xWrite(f->real, tmp, static_cast<int>(end - start), start);
}

// Closes the underlying file before freeing the state that leads to it, and returns that close's
// result; the state is freed even when the close reports an error.
int CipherClose(sqlite3_file* file) {
  FileState* f = State(file);
  int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  delete f;
  reinterpret_cast<CipherFile*>(file)->state = nullptr;
  return rc;
}

int CipherTruncate(sqlite3_file* file, sqlite3_int64 size) {
  FileState* f = State(file);
  return f->real->pMethods->xTruncate(f->real, size);
}
int CipherSync(sqlite3_file* file, int flags) {
  FileState* f = State(file);
  return f->real->pMethods->xSync(f->real, flags);
}
int CipherFileSize(sqlite3_file* file, sqlite3_int64* size) {
  FileState* f = State(file);
  return f->real->pMethods->xFileSize(f->real, size);
}
int CipherLock(sqlite3_file* file, int lock) {
  FileState* f = State(file);
  return f->real->pMethods->xLock(f->real, lock);
}
int CipherUnlock(sqlite3_file* file, int lock) {
  FileState* f = State(file);
  return f->real->pMethods->xUnlock(f->real, lock);
}
int CipherCheckReservedLock(sqlite3_file* file, int* out) {
  FileState* f = State(file);
  return f->real->pMethods->xCheckReservedLock(f->real, out);
}
// The mapping request is answered here and not forwarded, so the underlying file is never told to
// map; other operations go through.
int CipherFileControl(sqlite3_file* file, int op, void* arg) {
  FileState* f = State(file);
  if (op == SQLITE_FCNTL_MMAP_SIZE) {
    // Mapped pages would bypass the cipher.
    if (arg) *static_cast<sqlite3_int64*>(arg) = 0;
    return SQLITE_OK;
  }
  return f->real->pMethods->xFileControl(f->real, op, arg);
}
int CipherSectorSize(sqlite3_file* file) {
  FileState* f = State(file);
  return f->real->pMethods->xSectorSize(f->real);
}
int CipherDeviceCharacteristics(sqlite3_file* file) {
  FileState* f = State(file);
  return f->real->pMethods->xDeviceCharacteristics(f->real);
}
// The shared-memory calls go to the underlying file as they are, so the log index is neither
// enciphered nor moved.
int CipherShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  FileState* f = State(file);
  return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
}
int CipherShmLock(sqlite3_file* file, int offset, int n, int flags) {
  FileState* f = State(file);
  return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}
void CipherShmBarrier(sqlite3_file* file) {
  FileState* f = State(file);
  f->real->pMethods->xShmBarrier(f->real);
}
int CipherShmUnmap(sqlite3_file* file, int delete_flag) {
  FileState* f = State(file);
  return f->real->pMethods->xShmUnmap(f->real, delete_flag);
}
// A null page with SQLITE_OK tells SQLite that no mapping is available, and it falls back to
// xRead, where the deciphering happens.
int CipherFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
int CipherUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 of the table is the one that includes xFetch and xUnfetch. The entries are positional
// and must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kCipherMethods = {
    3,
    CipherClose,
    CipherRead,
    CipherWrite,
    CipherTruncate,
    CipherSync,
    CipherFileSize,
    CipherLock,
    CipherUnlock,
    CipherCheckReservedLock,
    CipherFileControl,
    CipherSectorSize,
    CipherDeviceCharacteristics,
    CipherShmMap,
    CipherShmLock,
    CipherShmBarrier,
    CipherShmUnmap,
    CipherFetch,
    CipherUnfetch,
};

// Goes by the purpose flags SQLite passes to xOpen, not by the file name, which may be null for
// temporary files.
FileKind KindOf(int flags) {
  if (flags & SQLITE_OPEN_MAIN_DB) return FileKind::kDatabase;
  if (flags & SQLITE_OPEN_WAL) return FileKind::kWal;
  if (flags & SQLITE_OPEN_MAIN_JOURNAL) return FileKind::kJournal;
  if (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL |
               SQLITE_OPEN_SUBJOURNAL)) {
    return FileKind::kTemp;
  }
  return FileKind::kPlain;
}

const PageCipherVfs::Context& Ctx(sqlite3_vfs* vfs) {
  return *static_cast<const PageCipherVfs::Context*>(vfs->pAppData);
}

sqlite3_vfs* BaseOf(sqlite3_vfs* vfs) { return Ctx(vfs).base; }

int VfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* cf = reinterpret_cast<CipherFile*>(file);
  // SQLite calls xClose after a failed open if pMethods is set. It stays null until everything has
  // succeeded, so CipherClose never meets a handle without state.
  cf->base.pMethods = nullptr;
  cf->state = nullptr;
  auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  std::memset(real, 0, static_cast<size_t>(BaseOf(vfs)->szOsFile));
  auto state = std::make_unique<FileState>();
  state->kind = KindOf(flags);
  state->cipher = Ctx(vfs).cipher;
  state->real = real;
  // Done before the underlying open, so a failure here leaves no open file behind.
  if (state->kind == FileKind::kTemp) {
    state->temp = std::make_unique<TempFileStream>();
    if (!state->temp->Init()) return SQLITE_CANTOPEN;
  }
  int rc = BaseOf(vfs)->xOpen(BaseOf(vfs), name, real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // The underlying VFS may set its methods even when its open fails, and then expects a close;
    // SQLite cannot see that inner object, so it is closed here.
    if (real->pMethods) real->pMethods->xClose(real);
    return rc;
  }
  // Ownership passes to the handle only now; on the earlier returns the unique_ptr frees the
  // state.
  cf->state = state.release();
  cf->base.pMethods = &kCipherMethods;
  return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return BaseOf(vfs)->xDelete(BaseOf(vfs), name, sync_dir);
}
int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return BaseOf(vfs)->xAccess(BaseOf(vfs), name, flags, out);
}
int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return BaseOf(vfs)->xFullPathname(BaseOf(vfs), name, n, out);
}
void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) { return BaseOf(vfs)->xDlOpen(BaseOf(vfs), name); }
void VfsDlError(sqlite3_vfs* vfs, int n, char* out) { BaseOf(vfs)->xDlError(BaseOf(vfs), n, out); }
void (*VfsDlSym(sqlite3_vfs* vfs, void* handle, const char* sym))(void) {
  return BaseOf(vfs)->xDlSym(BaseOf(vfs), handle, sym);
}
void VfsDlClose(sqlite3_vfs* vfs, void* handle) { BaseOf(vfs)->xDlClose(BaseOf(vfs), handle); }
int VfsRandomness(sqlite3_vfs* vfs, int n, char* out) {
  return BaseOf(vfs)->xRandomness(BaseOf(vfs), n, out);
}
int VfsSleep(sqlite3_vfs* vfs, int micros) { return BaseOf(vfs)->xSleep(BaseOf(vfs), micros); }
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) { return BaseOf(vfs)->xCurrentTime(BaseOf(vfs), out); }
int VfsGetLastError(sqlite3_vfs* vfs, int n, char* out) {
  return BaseOf(vfs)->xGetLastError(BaseOf(vfs), n, out);
}
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return BaseOf(vfs)->xCurrentTimeInt64(BaseOf(vfs), out);
}

// SQLite looks a VFS up by name, so each instance in the process needs its own; atomic so that
// instances may be created on several threads.
std::atomic<uint64_t> g_next_vfs_id{1};

}  // namespace

std::unique_ptr<PageCipherVfs> PageCipherVfs::Create(std::unique_ptr<PageCipher> cipher) {
  if (!cipher) return nullptr;
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  // Version 2 brought xCurrentTimeInt64, which VfsCurrentTimeInt64 forwards to.
  if (!base || base->iVersion < 2) return nullptr;
  std::string name = "nerova-page-cipher-" + std::to_string(g_next_vfs_id.fetch_add(1));
  std::unique_ptr<PageCipherVfs> vfs(new PageCipherVfs(std::move(cipher), base, std::move(name)));
  // The 0 keeps the existing default VFS in place, so only connections that name this one use the
  // cipher. SQLite keeps the pointer to vfs_, which is why the object lives on the heap and cannot
  // be copied.
  if (sqlite3_vfs_register(&vfs->vfs_, 0) != SQLITE_OK) return nullptr;
  return vfs;
}

PageCipherVfs::PageCipherVfs(std::unique_ptr<PageCipher> cipher, sqlite3_vfs* base, std::string name)
    : cipher_(std::move(cipher)), base_(base), name_(std::move(name)) {
  context_.base = base_;
  context_.cipher = cipher_.get();
  std::memset(&vfs_, 0, sizeof(vfs_));
  vfs_.iVersion = 2;
  // SQLite allocates this many bytes per handle: the header and padding, then room for the
  // underlying file object.
  vfs_.szOsFile = kRealOffset + base_->szOsFile;
  vfs_.mxPathname = base_->mxPathname;
  // SQLite stores this pointer without copying the text; name_ is const and lives as long as the
  // registration.
  vfs_.zName = name_.c_str();
  vfs_.pAppData = &context_;
  vfs_.xOpen = VfsOpen;
  vfs_.xDelete = VfsDelete;
  vfs_.xAccess = VfsAccess;
  vfs_.xFullPathname = VfsFullPathname;
  vfs_.xDlOpen = VfsDlOpen;
  vfs_.xDlError = VfsDlError;
  vfs_.xDlSym = VfsDlSym;
  vfs_.xDlClose = VfsDlClose;
  vfs_.xRandomness = VfsRandomness;
  vfs_.xSleep = VfsSleep;
  vfs_.xCurrentTime = VfsCurrentTime;
  vfs_.xGetLastError = VfsGetLastError;
  vfs_.xCurrentTimeInt64 = VfsCurrentTimeInt64;
}

// Runs before the members are destroyed, so SQLite drops the VFS while its name and context still
// exist.
PageCipherVfs::~PageCipherVfs() { sqlite3_vfs_unregister(&vfs_); }
