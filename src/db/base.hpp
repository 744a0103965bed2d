#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tindali {

template <class T = void>
using Resultado = std::expected<T, std::string>;

class Base;
class PuntosControl;
class IndiceNombres;

// A prepared statement. Cached ones are borrowed from the connection and are reset (bindings
// cleared) when the wrapper goes away, so the next user starts clean.
class Sentencia {
public:
  Sentencia() = default;
  Sentencia(Sentencia&& o) noexcept { *this = std::move(o); }
  Sentencia& operator=(Sentencia&& o) noexcept;
  ~Sentencia();

  Sentencia& enlazar(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); return *this; }
  Sentencia& enlazar(int i, int v) { sqlite3_bind_int64(st_, i, v); return *this; }
  Sentencia& enlazar(int i, double v) { sqlite3_bind_double(st_, i, v); return *this; }
  Sentencia& enlazar(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Sentencia& enlazar(int i, const char* v) { return enlazar(i, std::string_view(v)); }
  Sentencia& enlazar(int i, const std::string& v) { return enlazar(i, std::string_view(v)); }
  Sentencia& enlazar(int i, std::nullptr_t) { sqlite3_bind_null(st_, i); return *this; }
  template <class T>
  Sentencia& enlazar(int i, const std::optional<T>& v) {
    if (v) return enlazar(i, *v);
    return enlazar(i, nullptr);
  }

  // true when a row is ready, false when done.
  Resultado<bool> paso();
  // Runs to completion (for writes).
  Resultado<> ejecutar();

  bool nulo(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
  std::int64_t entero(int c) const { return sqlite3_column_int64(st_, c); }
  double real(int c) const { return sqlite3_column_double(st_, c); }
  std::string_view texto(int c) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, c))) : std::string_view();
  }
  std::optional<std::string> texto_opcional(int c) const {
    if (nulo(c)) return std::nullopt;
    return std::string(texto(c));
  }
  std::optional<std::int64_t> entero_opcional(int c) const {
    if (nulo(c)) return std::nullopt;
    return entero(c);
  }
  sqlite3_stmt* crudo() const { return st_; }

private:
  friend class Base;
  Sentencia(sqlite3_stmt* st, sqlite3* db, bool* en_uso) : st_(st), db_(db), en_uso_(en_uso) {}
  sqlite3_stmt* st_ = nullptr;
  sqlite3* db_ = nullptr;
  bool* en_uso_ = nullptr;  // non-null: borrowed from the cache
};

// One SQLite (SQLCipher) connection with a small cache of prepared statements.
class Base {
public:
  static constexpr std::size_t kCapacidadCache = 16;
  // How long a statement waits for another connection's lock before it fails as busy.
  static constexpr int kEsperaOcupadaMs = 5000;

  static Resultado<Base> abrir(const std::filesystem::path& ruta, int flags);
  Base(Base&& o) noexcept;
  Base& operator=(Base&&) = delete;
  Base(const Base&) = delete;
  ~Base();

  sqlite3* crudo() const { return db_; }
  std::string error() const { return sqlite3_errmsg(db_); }

  // A batch of statements with no parameters (schema, pragmas).
  Resultado<> lote(const char* sql);
  // A statement prepared for this call only.
  Resultado<Sentencia> preparar(std::string_view sql);
  // A statement kept prepared across calls (the repeated queries). `sql` must outlive the connection.
  Resultado<Sentencia> cache(std::string_view sql);

  // From now on this connection's commits never checkpoint the log: `otra`, a second connection to
  // the same file, does it on a thread of its own (db/puntos_control.hpp).
  void delegar_puntos_control(Base otra);
  PuntosControl* puntos_control() const { return puntos_control_.get(); }

  // Builds the in-memory index of product names (db/indice_nombres.hpp) and keeps it following
  // this connection's writes to `producto`. Without it, name searches read every name.
  Resultado<> indexar_nombres();
  IndiceNombres* indice_nombres() const { return indice_nombres_.get(); }

private:
  explicit Base(sqlite3* db);
  struct Entrada {
    std::string_view sql;
    sqlite3_stmt* st;
    bool en_uso;
  };
  sqlite3* db_ = nullptr;
  std::list<Entrada> cache_;  // most recently used first
  std::unique_ptr<PuntosControl> puntos_control_;
  std::unique_ptr<IndiceNombres> indice_nombres_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when dropped without confirmar(). Every transaction of
// ours writes, so it takes the write lock at its start (waiting for it like any statement): a read
// that turned into a write later would fail at once with "database is locked" when another
// connection wrote in between, without waiting at all.
class Transaccion {
public:
  static Resultado<Transaccion> iniciar(Base& b);
  Transaccion(Transaccion&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  ~Transaccion();
  Resultado<> confirmar();

private:
  explicit Transaccion(Base& b) : b_(&b) {}
  Base* b_;
};

// While it lives, commits on the connection do not wait for the disk (synchronous NORMAL); the
// connection's own setting comes back when it goes. For writes that may be lost to a power cut
// without loss of money or of a document (a sale's timing): they reach the disk with the next
// durable commit, which syncs the whole log.
class SinEsperarDisco {
public:
  explicit SinEsperarDisco(Base& b);
  ~SinEsperarDisco();
  SinEsperarDisco(const SinEsperarDisco&) = delete;
  SinEsperarDisco& operator=(const SinEsperarDisco&) = delete;

private:
  Base& b_;
  std::int64_t antes_ = -1;
};

}  // namespace tindali
