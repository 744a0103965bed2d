#include "api/llamar_api.hpp"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "api/direccion.hpp"
#include "api/mensaje_error.hpp"

namespace tindali {
namespace {

// A cloud answer is a page of records at most; a body beyond this is not read.
constexpr std::size_t kCuerpoMaximo = 64u << 20;

struct Recepcion {
  std::string cuerpo;
  bool desbordado = false;
};

std::size_t recibir(char* datos, std::size_t, std::size_t n, void* usuario) {
  auto* r = static_cast<Recepcion*>(usuario);
  if (r->cuerpo.size() + n > kCuerpoMaximo) {
    r->desbordado = true;
    return 0;  // stops the transfer
  }
  r->cuerpo.append(datos, n);
  return n;
}

// Adds the extra CA of the built-in settings to the system store curl has already loaded:
// CURLOPT_CAINFO would replace the system store instead.
CURLcode agregar_ca(CURL*, void* ctx, void* parametro) {
  const auto* ruta = static_cast<const std::string*>(parametro);
  X509_STORE* almacen = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ctx));
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(ruta->c_str(), "r"), BIO_free);
  if (!bio) return CURLE_SSL_CACERT_BADFILE;
  int n = 0;
  while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(almacen, c);  // a duplicate is harmless
    X509_free(c);
    ++n;
  }
  ERR_clear_error();  // the end of the file leaves an error on the thread's queue
  return n > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

void iniciar_curl() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ResultadoApi sin_red(CURLcode rc, CURL* c) {
  long errno_so = 0;
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &errno_so);
  if (rc == CURLE_OPERATION_TIMEDOUT || errno_so == ETIMEDOUT) return api::SinRed{kMensajeTiempo};
  return api::SinRed{kMensajeSinRed};
}

}  // namespace

ResultadoApi llamar_api(const Ajustes& ajustes, const PeticionApi& p) {
  iniciar_curl();
  const bool es_post = p.metodo == "POST";
  const std::string direccion = unir_direccion(p.base, p.ruta);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return api::SinRed{kMensajeSinRed};
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabeceras(nullptr, curl_slist_free_all);
  auto agregar = [&](const std::string& h) { cabeceras.reset(curl_slist_append(cabeceras.release(), h.c_str())); };
  agregar("User-Agent: TindaliPOS-Mostrador/" + ajustes.version);
  if (p.token) agregar("Authorization: Bearer " + *p.token);
  std::string cuerpo;
  if (p.cuerpo) {
    cuerpo = escribir_json(*p.cuerpo);
    agregar("Content-Type: application/json");
  }
  agregar("Expect:");  // no 100-continue round trip on larger bodies

  const auto tiempo = es_post ? ajustes.tiempo_post : ajustes.tiempo_otros;
  Recepcion recepcion;
  curl_easy_setopt(c, CURLOPT_URL, direccion.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(tiempo.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // the token never follows a redirect elsewhere
  curl_easy_setopt(c, CURLOPT_PROXY, "");           // no proxy from the environment
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // the extra CA goes into this request's store only
  if (!ajustes.ca_extra.empty()) {
    static_assert(std::is_same_v<std::filesystem::path::value_type, char>);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, agregar_ca);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &ajustes.ca_extra.native());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcion);
  if (es_post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode rc = curl_easy_perform(c);
  long estado = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
  if (rc != CURLE_OK) {
    // An answer too large to keep still arrived; its body counts as unreadable (null). Any other
    // failure, including a body cut short, is no answer: a half-read success must not pass for one.
    if (!(rc == CURLE_WRITE_ERROR && recepcion.desbordado && estado != 0)) return sin_red(rc, c);
    recepcion.cuerpo.clear();
  }

  Json valor = nullptr;
  bool legible = !recepcion.desbordado;
  if (!recepcion.cuerpo.empty()) {
    if (auto v = leer_json(recepcion.cuerpo)) valor = std::move(*v);
    else legible = false;
  }

  if (estado >= 200 && estado <= 299) return api::Ok{std::move(valor), estado, legible};
  if (estado == 401) return api::SesionCerrada{mensaje_de_error(valor)};
  return api::ErrorApi{mensaje_de_error(valor), estado};
}

}  // namespace tindali
