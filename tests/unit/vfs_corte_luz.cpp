/*
 * Sits between SQLite and its default VFS and simulates a power cut. SQLite's calls arrive at
 * static callbacks, which find their object through pAppData or the file header and forward to the
 * real file. Before a tracked file changes, its old bytes are saved in archivos_; a sync drops
 * them, because what is on the file then counts as durable. Once the chosen write sets cortado_,
 * changes are refused, and reiniciar mixes saved and current bytes into the files. m_ guards the
 * counters and the saved state, so helpers that touch them run with it held.
 */
#include "vfs_corte_luz.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>

namespace tindali::pruebas {

// Our header, then the default VFS's own file object.
struct VfsCorteLuz::Archivo {
  // Must stay the first member: SQLite only knows a sqlite3_file*, and de() casts that same
  // address back to Archivo.
  sqlite3_file base;
  VfsCorteLuz* vfs = nullptr;
  std::string* ruta = nullptr;  // tracked files only: the database, its log and journal

  // Rounds the header up to a multiple of 16 so the real file object behind it stays aligned. With
  // 8-byte pointers the fields take 24 bytes, and (24 + 15) / 16 * 16 gives 32.
  static constexpr std::size_t kCabecera = (sizeof(sqlite3_file) + sizeof(void*) * 2 + 15) / 16 * 16;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kCabecera); }
  static Archivo* de(sqlite3_file* f) { return reinterpret_cast<Archivo*>(f); }
  static sqlite3_file* r(sqlite3_file* f) { return de(f)->real(); }
};

VfsCorteLuz::VfsCorteLuz(std::uint32_t semilla) : azar_(semilla) {
  // Has to run before the registration below, which changes the default: looked up afterwards,
  // this would find our own VFS and every call would forward to itself.
  debajo_ = sqlite3_vfs_find(nullptr);
  vfs_.iVersion = 3;
  // SQLite allocates this many bytes per open file, so our header and the real object share one
  // block.
  vfs_.szOsFile = static_cast<int>(Archivo::kCabecera) + debajo_->szOsFile;
  vfs_.mxPathname = debajo_->mxPathname;
  vfs_.zName = "corte-luz";
  vfs_.pAppData = this;
  vfs_.xOpen = abrir;
  vfs_.xDelete = borrar;
  // The forwarding callbacks pass debajo_ and not v, because the default VFS expects its own
  // structure, with its own pAppData.
  vfs_.xAccess = [](sqlite3_vfs* v, const char* n, int f, int* o) {
    auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_;
    return d->xAccess(d, n, f, o);
  };
  vfs_.xFullPathname = [](sqlite3_vfs* v, const char* n, int t, char* o) {
    auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_;
    return d->xFullPathname(d, n, t, o);
  };
  vfs_.xDlOpen = [](sqlite3_vfs* v, const char* n) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xDlOpen(d, n); };
  vfs_.xDlError = [](sqlite3_vfs* v, int n, char* o) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; d->xDlError(d, n, o); };
  vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xDlSym(d, h, s); };
  vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; d->xDlClose(d, h); };
  vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* o) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xRandomness(d, n, o); };
  vfs_.xSleep = [](sqlite3_vfs* v, int n) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xSleep(d, n); };
  vfs_.xCurrentTime = [](sqlite3_vfs* v, double* o) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xCurrentTime(d, o); };
  vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* o) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xGetLastError(d, n, o); };
  vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* o) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xCurrentTimeInt64(d, o); };
  vfs_.xSetSystemCall = [](sqlite3_vfs* v, const char* n, sqlite3_syscall_ptr p) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xSetSystemCall(d, n, p); };
  vfs_.xGetSystemCall = [](sqlite3_vfs* v, const char* n) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xGetSystemCall(d, n); };
  vfs_.xNextSystemCall = [](sqlite3_vfs* v, const char* n) { auto* d = static_cast<VfsCorteLuz*>(v->pAppData)->debajo_; return d->xNextSystemCall(d, n); };

  // Version 3 tells SQLite that the shared-memory methods, which WAL needs, and the fetch pair for
  // memory mapping are present.
  metodos_.iVersion = 3;
  metodos_.xClose = cerrar;
  metodos_.xRead = leer;
  metodos_.xWrite = escribir;
  metodos_.xTruncate = truncar;
  metodos_.xSync = sincronizar;
  metodos_.xFileSize = [](sqlite3_file* f, sqlite3_int64* o) { return Archivo::r(f)->pMethods->xFileSize(Archivo::r(f), o); };
  metodos_.xLock = [](sqlite3_file* f, int n) { return Archivo::r(f)->pMethods->xLock(Archivo::r(f), n); };
  metodos_.xUnlock = [](sqlite3_file* f, int n) { return Archivo::r(f)->pMethods->xUnlock(Archivo::r(f), n); };
  metodos_.xCheckReservedLock = [](sqlite3_file* f, int* o) { return Archivo::r(f)->pMethods->xCheckReservedLock(Archivo::r(f), o); };
  metodos_.xFileControl = [](sqlite3_file* f, int op, void* a) { return Archivo::r(f)->pMethods->xFileControl(Archivo::r(f), op, a); };
  metodos_.xSectorSize = [](sqlite3_file* f) { return Archivo::r(f)->pMethods->xSectorSize(Archivo::r(f)); };
  metodos_.xDeviceCharacteristics = [](sqlite3_file* f) { return Archivo::r(f)->pMethods->xDeviceCharacteristics(Archivo::r(f)); };
  metodos_.xShmMap = [](sqlite3_file* f, int i, int n, int e, void volatile** p) { return Archivo::r(f)->pMethods->xShmMap(Archivo::r(f), i, n, e, p); };
  metodos_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Archivo::r(f)->pMethods->xShmLock(Archivo::r(f), o, n, fl); };
  metodos_.xShmBarrier = [](sqlite3_file* f) { Archivo::r(f)->pMethods->xShmBarrier(Archivo::r(f)); };
  metodos_.xShmUnmap = [](sqlite3_file* f, int b) { return Archivo::r(f)->pMethods->xShmUnmap(Archivo::r(f), b); };
  metodos_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Archivo::r(f)->pMethods->xFetch(Archivo::r(f), o, n, p); };
  metodos_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Archivo::r(f)->pMethods->xUnfetch(Archivo::r(f), o, p); };

  // The 1 makes this the default VFS, so connections that name none go through it. Without the
  // registration a test would run with no power cut at all, hence the abort.
  if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) std::abort();
}

// Connections must be closed before this: their files still point at metodos_ and at this object.
VfsCorteLuz::~VfsCorteLuz() {
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(debajo_, 1);
}

void VfsCorteLuz::cortar_en(std::int64_t escritura) {
  std::lock_guard l(m_);
  // Turns a count from now into an absolute one: after 40 writes, cortar_en(3) sets 43, and the
  // 43rd write is the cut. Zero or less disarms it.
  corte_ = escritura > 0 ? escrituras_ + escritura : 0;
}

bool VfsCorteLuz::cortado() const {
  std::lock_guard l(m_);
  return cortado_;
}

std::int64_t VfsCorteLuz::escrituras() const {
  std::lock_guard l(m_);
  return escrituras_;
}

bool VfsCorteLuz::contar_escritura() {
  ++escrituras_;
  if (corte_ != 0 && escrituras_ == corte_) cortado_ = true;
  return cortado_;
}

VfsCorteLuz::Estado& VfsCorteLuz::estado_de(const std::string& ruta, sqlite3_file* real) {
  // On first contact the current size counts as the synced one, so callers must come here before
  // they change the file. The returned reference survives later insertions, as std::map does not
  // move its nodes.
  auto [it, nuevo] = archivos_.try_emplace(ruta);
  if (nuevo) {
    sqlite3_int64 t = 0;
    real->pMethods->xFileSize(real, &t);
    it->second.sincronizado = t;
  }
  return it->second;
}

void VfsCorteLuz::recordar(Estado& e, sqlite3_file* real, std::int64_t desde, std::int64_t hasta) {
  // Starts at the sector that holds desde: for [500, 1100) it saves sectors 0, 1 and 2.
  for (std::int64_t s = desde / kSector; s * kSector < hasta; ++s) {
    auto [it, nuevo] = e.viejo.try_emplace(s);
    // The first copy wins. A second write to the same sector would otherwise replace the synced
    // bytes with unsynced ones.
    if (!nuevo) continue;
    it->second.assign(kSector, 0);
    // Past the end of the file the read is short and the rest stays zero, as a reboot would show it.
    real->pMethods->xRead(real, it->second.data(), static_cast<int>(kSector), s * kSector);
  }
  // The exact range is kept besides the whole sectors, so that reiniciar alters only bytes that
  // were really written.
  e.rangos.emplace_back(desde, hasta);
}

int VfsCorteLuz::abrir(sqlite3_vfs* v, sqlite3_filename nombre, sqlite3_file* f, int flags, int* salida) {
  auto* self = static_cast<VfsCorteLuz*>(v->pAppData);
  // Builds the header inside SQLite's own buffer; nothing is allocated for it, so cerrar runs the
  // destructor by hand.
  auto* a = new (f) Archivo{};
  a->vfs = self;
  const int rc = self->debajo_->xOpen(self->debajo_, nombre, a->real(), flags, salida);
  // SQLite calls xClose only when pMethods is set, even after a failed open. With it null, cerrar
  // will not run, so no path may be allocated here.
  if (!a->real()->pMethods) {
    a->base.pMethods = nullptr;
    return rc;
  }
  a->base.pMethods = &self->metodos_;
  // Other files, such as temporary ones, keep ruta null: their writes count towards the cut, but
  // their contents are not tracked.
  if (nombre && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL))) a->ruta = new std::string(nombre);
  return rc;
}

int VfsCorteLuz::borrar(sqlite3_vfs* v, const char* ruta, int sync_dir) {
  auto* self = static_cast<VfsCorteLuz*>(v->pAppData);
  std::lock_guard l(self->m_);
  if (self->cortado_) return SQLITE_IOERR_DELETE;
  // Forgets the saved bytes, so a new file under the same name starts without a past. A deletion
  // counts as durable at once: reiniciar never brings the file back.
  self->archivos_.erase(ruta);
  return self->debajo_->xDelete(self->debajo_, ruta, sync_dir);
}

// Works after the cut too, so connections can be closed then. The state in archivos_ is keyed by
// path and outlives the file object, which lets reiniciar use it later.
int VfsCorteLuz::cerrar(sqlite3_file* f) {
  auto* a = Archivo::de(f);
  const int rc = a->real()->pMethods->xClose(a->real());
  delete a->ruta;
  a->~Archivo();
  return rc;
}

// Reads still work after the cut and see unsynced bytes, since those are already in the real file.
int VfsCorteLuz::leer(sqlite3_file* f, void* destino, int n, sqlite3_int64 desde) {
  return Archivo::r(f)->pMethods->xRead(Archivo::r(f), destino, n, desde);
}

int VfsCorteLuz::escribir(sqlite3_file* f, const void* datos, int n, sqlite3_int64 desde) {
  auto* a = Archivo::de(f);
  auto* self = a->vfs;
  std::lock_guard l(self->m_);
  if (self->cortado_) return SQLITE_IOERR_WRITE;
  // Must precede xWrite, which destroys the old bytes.
  if (a->ruta) self->recordar(self->estado_de(*a->ruta, a->real()), a->real(), desde, desde + n);
  const int rc = a->real()->pMethods->xWrite(a->real(), datos, n, desde);
  // The write at the cut was on its way: it is in the file, unsynced, and may or may not survive.
  if (self->contar_escritura()) return SQLITE_IOERR_WRITE;
  return rc;
}

// Truncations are not counted by contar_escritura, so the cut never falls on one.
int VfsCorteLuz::truncar(sqlite3_file* f, sqlite3_int64 tamano) {
  auto* a = Archivo::de(f);
  auto* self = a->vfs;
  std::lock_guard l(self->m_);
  if (self->cortado_) return SQLITE_IOERR_TRUNCATE;
  if (a->ruta) {
    auto& e = self->estado_de(*a->ruta, a->real());
    sqlite3_int64 actual = 0;
    a->real()->pMethods->xFileSize(a->real(), &actual);
    // Only shrinking loses bytes, so only the dropped tail is saved. Growth shows up later as a
    // size that differs from sincronizado.
    if (tamano < actual) self->recordar(e, a->real(), tamano, actual);
  }
  return a->real()->pMethods->xTruncate(a->real(), tamano);
}

int VfsCorteLuz::sincronizar(sqlite3_file* f, int) {
  auto* a = Archivo::de(f);
  auto* self = a->vfs;
  std::lock_guard l(self->m_);
  if (self->cortado_) return SQLITE_IOERR_FSYNC;
  if (a->ruta) {
    auto it = self->archivos_.find(*a->ruta);
    // A file without an entry has not changed since tracking began, so there is nothing to forget.
    if (it != self->archivos_.end()) {
      sqlite3_int64 t = 0;
      a->real()->pMethods->xFileSize(a->real(), &t);
      it->second = Estado{t, {}, {}};
    }
  }
  return SQLITE_OK;  // the model is the disk: nothing to wait for
}

void VfsCorteLuz::reiniciar(const std::filesystem::path& carpeta) {
  std::lock_guard l(m_);
  // Both maps are ordered, so files and sectors come in a fixed order and one seed gives the same
  // outcome for the same paths and writes.
  for (auto& [ruta, e] : archivos_) {
    // SQLite's file names are UTF-8 on every system.
    const std::filesystem::path archivo(std::u8string(ruta.begin(), ruta.end()));
    std::error_code ec;
    const auto tam = std::filesystem::file_size(archivo, ec);
    if (ec) continue;
    std::fstream f(archivo, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) continue;
    const auto actual = static_cast<std::int64_t>(tam);
    // A file that grew or shrank since its last sync keeps one size or the other.
    const std::int64_t final = actual != e.sincronizado && azar_() % 2 ? e.sincronizado : actual;
    // Which bytes of each sector were written since the sync.
    std::map<std::int64_t, std::vector<bool>> escritos;
    // Turns the ranges into one flag per byte: [500, 1100) marks bytes 500 to 511 of sector 0, all
    // of sector 1 and bytes 0 to 75 of sector 2. Overlaps simply set a flag twice.
    for (const auto& [desde, hasta] : e.rangos)
      for (std::int64_t pos = desde; pos < hasta; ++pos) {
        auto& m = escritos[pos / kSector];
        if (m.empty()) m.assign(kSector, false);
        m[static_cast<std::size_t>(pos % kSector)] = true;
      }
    for (auto& [s, viejo] : e.viejo) {
      const std::int64_t ini = s * kSector;
      const auto& escrito = escritos[s];
      // An empty range such as [500, 500) saves a sector but marks no byte in it.
      if (escrito.empty()) continue;
      std::vector<std::uint8_t> img(kSector, 0);
      f.clear();
      f.seekg(ini);
      f.read(reinterpret_cast<char*>(img.data()), kSector);
      // 0-6 new, 7-12 old, 13-15 torn (new up to a point, old after it, or the other way round).
      // No garbage: SQLCipher reads its salt from the first 16 bytes of the file itself, so a
      // checkpoint's rewrite of page 1 that a cut turned into garbage leaves a file it cannot open.
      const unsigned modo = azar_() % 16;
      // Drawn even when modo does not use them, so each sector takes the same number of random
      // values.
      const auto corte = static_cast<std::int64_t>(azar_() % kSector);
      const bool nuevo_primero = azar_() % 2;
      for (std::int64_t i = 0; i < kSector; ++i) {
        const std::int64_t pos = ini + i;
        if (!escrito[static_cast<std::size_t>(i)]) continue;
        bool usar_viejo = modo >= 7 && modo <= 12;
        // With corte 100 and nuevo_primero true, byte 50 stays new and byte 200 turns old; with
        // false it is the reverse.
        if (modo >= 13) usar_viejo = (i < corte) != nuevo_primero;
        if (pos >= actual) usar_viejo = true;  // truncated away: only the old bytes can come back
        if (usar_viejo) img[static_cast<std::size_t>(i)] = viejo[static_cast<std::size_t>(i)];
      }
      if (ini < final) {
        // The read fails short in a last, partial sector, and without the clear the seek and the
        // write would do nothing.
        f.clear();
        f.seekp(ini);
        // Clipped to the chosen size: with final 1100, the sector at 1024 writes 76 bytes.
        f.write(reinterpret_cast<const char*>(img.data()), std::min(kSector, final - ini));
      }
    }
    // Closing flushes the buffered bytes first; flushed after the resize, they could lengthen the
    // file again.
    f.close();
    std::filesystem::resize_file(archivo, static_cast<std::uintmax_t>(final), ec);
    if (ec) std::abort();
  }
  // What is on the disk now is the new starting point, and the cut is disarmed until cortar_en is
  // called again.
  archivos_.clear();
  escrituras_ = 0;
  corte_ = 0;
  cortado_ = false;
  // The shared-memory index does not survive a reboot.
  std::error_code ec;
  // With the index gone, SQLite rebuilds it from the log as the reboot left it. A folder that
  // cannot be listed gives an empty loop.
  for (const auto& f : std::filesystem::directory_iterator(carpeta, ec))
    if (f.path().string().ends_with("-shm")) std::filesystem::remove(f.path(), ec);
}

}  // namespace tindali::pruebas
