#pragma once
// A layer under SQLite for the power-cut test: a VFS of our own over the default one. It passes
// everything through, remembers what was written since each file's last sync (syncs themselves go no
// further: the disk is this model), and at a chosen write cuts the power: from then on every write,
// sync, truncation and deletion fails. reiniciar() then leaves on the disk what a machine would find
// after the reboot: of every range written since the last sync, sector by sector, the new bytes, the
// old ones, or a tear between them; a file that grew or shrank keeps either size; the -shm
// files are gone. Synced bytes are never touched (SQLite relies on synced writes staying whole).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tindali::pruebas {

class VfsCorteLuz {
public:
  static constexpr std::int64_t kSector = 512;

  explicit VfsCorteLuz(std::uint32_t semilla);
  ~VfsCorteLuz();
  VfsCorteLuz(const VfsCorteLuz&) = delete;
  VfsCorteLuz& operator=(const VfsCorteLuz&) = delete;

  // The power goes at the n-th write from now (counting every file); 0 = it stays on.
  void cortar_en(std::int64_t escritura);
  bool cortado() const;
  std::int64_t escrituras() const;
  // After the cut, once every connection is closed: the disk as the reboot finds it. Tracking then
  // starts again with everything on the disk counted as synced.
  void reiniciar(const std::filesystem::path& carpeta);

private:
  struct Estado {
    std::int64_t sincronizado = 0;                           // size at the last sync
    std::map<std::int64_t, std::vector<std::uint8_t>> viejo; // sector -> its bytes at the last sync
    std::vector<std::pair<std::int64_t, std::int64_t>> rangos;  // [desde, hasta) written since
  };
  struct Archivo;
  friend struct Archivo;

  static int abrir(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
  static int borrar(sqlite3_vfs*, const char*, int);
  static int cerrar(sqlite3_file*);
  static int leer(sqlite3_file*, void*, int, sqlite3_int64);
  static int escribir(sqlite3_file*, const void*, int, sqlite3_int64);
  static int truncar(sqlite3_file*, sqlite3_int64);
  static int sincronizar(sqlite3_file*, int);

  // Called with m_ held: remember the synced bytes of [desde, hasta) before they change.
  void recordar(Estado& e, sqlite3_file* real, std::int64_t desde, std::int64_t hasta);
  Estado& estado_de(const std::string& ruta, sqlite3_file* real);
  bool contar_escritura();  // true: this write is the one the power goes at

  sqlite3_vfs vfs_{};
  sqlite3_vfs* debajo_ = nullptr;
  sqlite3_io_methods metodos_{};
  mutable std::mutex m_;
  std::map<std::string, Estado> archivos_;
  std::int64_t escrituras_ = 0, corte_ = 0;
  bool cortado_ = false;
  std::mt19937 azar_;
};

}  // namespace tindali::pruebas
