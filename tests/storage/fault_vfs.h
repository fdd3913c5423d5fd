// A SQLite VFS for tests that fails the writes of chosen files with an I/O
// error, as a full or failing disk does. It lies over the default VFS and
// becomes the default itself on first use, for the rest of the process, so
// the stores (which open plain files with the default VFS) go through it;
// unarmed it only passes every call on.
#ifndef NEROVA_TESTS_STORAGE_FAULT_VFS_H_
#define NEROVA_TESTS_STORAGE_FAULT_VFS_H_

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

// Puts a File in front of each file the wrapped VFS opens and forwards every call to that VFS.
// Only xWrite can answer by itself, when ShouldFail finds the file's name armed. Connections
// opened before the first Get() keep the VFS they started with, so call Get() before the store
// under test opens its files.
class FaultVfs {
 public:
  // ShouldFail counts down only positive values, so -1 never runs out.
  static constexpr int kForever = -1;

  // The first call constructs and registers the VFS; the static's initialization makes that happen
  // once even with several threads. The object is never deleted because SQLite keeps the pointer
  // to vfs_ it was given.
  static FaultVfs& Get() {
    static FaultVfs* vfs = new FaultVfs();  // registered for the process's life
    return *vfs;
  }

  // The next |count| writes (kForever: every write until Heal) of files
  // whose name ends with |suffix| fail with SQLITE_IOERR_WRITE.
  void FailWrites(const std::string& suffix, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    suffix_ = suffix;
    failures_left_ = count;
    // Restarting the count here ties failed() to the latest arming. A second FailWrites replaces
    // the suffix and the remaining failures instead of adding to them.
    failed_ = 0;
  }
  // This goes through FailWrites, so it also sets failed() back to 0; read the count before
  // healing.
  void Heal() { FailWrites("", 0); }
  // Writes failed since the last FailWrites.
  int failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

 private:
  // SQLite allocates this block and knows it only as a sqlite3_file. |base| must stay the first
  // member, since Of() casts that pointer straight back to File.
  struct File {
    sqlite3_file base;
    FaultVfs* owner;
    char name[512];
    // Points just past this struct into the same allocation, so it is never freed on its own.
    sqlite3_file* real;
  };

  FaultVfs() {
    // Must run before the registration at the end of the constructor. Looked up afterwards, the
    // default VFS would be this one, and every forwarded call would recurse into itself.
    real_ = sqlite3_vfs_find(nullptr);
    std::memset(&vfs_, 0, sizeof(vfs_));
    vfs_.iVersion = 3;
    // SQLite reserves this many bytes per open file: the wrapper first, then the room the wrapped
    // VFS needs for its own file object. Open relies on that layout.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = "nerova-test-fault";
    // The callbacks are plain function pointers without captures; Real() and Open find their way
    // back to this object through this field.
    vfs_.pAppData = this;
    vfs_.xOpen = &FaultVfs::Open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* n, int s) { return Real(v)->xDelete(Real(v), n, s); };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* n, int f, int* o) { return Real(v)->xAccess(Real(v), n, f, o); };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* n, int s, char* o) {
      return Real(v)->xFullPathname(Real(v), n, s, o);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* n) { return Real(v)->xDlOpen(Real(v), n); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* m) { Real(v)->xDlError(Real(v), n, m); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return Real(v)->xDlSym(Real(v), h, s); };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { Real(v)->xDlClose(Real(v), h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* o) { return Real(v)->xRandomness(Real(v), n, o); };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return Real(v)->xSleep(Real(v), us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* t) { return Real(v)->xCurrentTime(Real(v), t); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* m) { return Real(v)->xGetLastError(Real(v), n, m); };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) { return Real(v)->xCurrentTimeInt64(Real(v), t); };

    std::memset(&methods_, 0, sizeof(methods_));
    methods_.iVersion = 3;
    methods_.xClose = [](sqlite3_file* f) {
      File* file = Of(f);
      // A wrapped file whose pMethods is null was never opened, so there is nothing to close.
      const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
      return rc;
    };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return Of(f)->real->pMethods->xRead(Of(f)->real, b, n, o);
    };
    // An injected failure returns before the wrapped file is touched, so the bytes on disk stay as
    // they were. Reads, syncs and truncations of the same file still succeed.
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      if (Of(f)->owner->ShouldFail(Of(f)->name)) return SQLITE_IOERR_WRITE;
      return Of(f)->real->pMethods->xWrite(Of(f)->real, b, n, o);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
      return Of(f)->real->pMethods->xTruncate(Of(f)->real, s);
    };
    methods_.xSync = [](sqlite3_file* f, int flags) { return Of(f)->real->pMethods->xSync(Of(f)->real, flags); };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
      return Of(f)->real->pMethods->xFileSize(Of(f)->real, s);
    };
    methods_.xLock = [](sqlite3_file* f, int l) { return Of(f)->real->pMethods->xLock(Of(f)->real, l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* o) {
      return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, o);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* a) {
      return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, a);
    };
    methods_.xSectorSize = [](sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real);
    };
    // SQLite changes the shared-memory index through the mapping returned here and not through
    // xWrite, so arming a "-shm" suffix fails nothing.
    methods_.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
      return Of(f)->real->pMethods->xShmMap(Of(f)->real, i, s, e, p);
    };
    methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
      return Of(f)->real->pMethods->xShmLock(Of(f)->real, o, n, fl);
    };
    methods_.xShmBarrier = [](sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); };
    methods_.xShmUnmap = [](sqlite3_file* f, int d) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, d); };
    methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
      return Of(f)->real->pMethods->xFetch(Of(f)->real, o, n, p);
    };
    methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
      return Of(f)->real->pMethods->xUnfetch(Of(f)->real, o, p);
    };
    // The 1 makes this VFS the default, which is how stores that name no VFS come to use it. It
    // comes last so that both tables are filled before SQLite can call them.
    sqlite3_vfs_register(&vfs_, 1);
  }

  static sqlite3_vfs* Real(sqlite3_vfs* vfs) { return static_cast<FaultVfs*>(vfs->pAppData)->real_; }
  static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out_flags) {
    auto* self = static_cast<FaultVfs*>(vfs->pAppData);
    File* file = Of(f);
    file->owner = self;
    // SQLite passes a null name for temporary files. They keep an empty name, which is shorter
    // than any armed suffix and so never fails.
    file->name[0] = '\0';
    if (name) {
      std::strncpy(file->name, name, sizeof(file->name) - 1);
      file->name[sizeof(file->name) - 1] = '\0';
    }
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Clearing pMethods first lets the check below tell an unopened file from an open one, even if
    // xOpen fails without setting it.
    std::memset(file->real, 0, static_cast<size_t>(self->real_->szOsFile));
    const int rc = self->real_->xOpen(self->real_, name, file->real, flags, out_flags);
    // SQLite calls xClose only when pMethods is set.
    f->pMethods = file->real->pMethods ? &self->methods_ : nullptr;
    return rc;
  }

  // Decides and counts in one locked step, so concurrent writers cannot use up more failures than
  // were armed. With a count of 2, the first two matching writes fail (2 to 1 to 0) and the third
  // passes.
  bool ShouldFail(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failures_left_ == 0 || suffix_.empty()) return false;
    const size_t length = std::strlen(name);
    // Compares the tail of the name: for "im.db-wal" (9 characters) and "-wal" (4) it starts at
    // offset 5 and matches. The suffix ".db" does not match that name, so a database and its log
    // can be failed separately.
    if (length < suffix_.size() || suffix_.compare(0, std::string::npos, name + length - suffix_.size()) != 0) {
      return false;
    }
    if (failures_left_ > 0) --failures_left_;
    ++failed_;
    return true;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_;
  // Guards the three fields below, which tests set while stores may be writing on other threads.
  std::mutex mutex_;
  std::string suffix_;
  int failures_left_ = 0;
  int failed_ = 0;
};

#endif  // NEROVA_TESTS_STORAGE_FAULT_VFS_H_
