// The exchange through libcurl (TLS through OpenSSL).
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include "api/transporte_http_so.hpp"

namespace tindali::so {
namespace {

struct Recepcion {
  std::string cuerpo;
  std::size_t maximo = 0;
  bool desbordado = false;
};

std::size_t recibir(char* datos, std::size_t, std::size_t n, void* usuario) {
  auto* r = static_cast<Recepcion*>(usuario);
  if (r->cuerpo.size() + n > r->maximo) {
    r->desbordado = true;
    return 0;  // stops the transfer
  }
  r->cuerpo.append(datos, n);
  return n;
}

// Adds the extra CA to the system store curl has already loaded: CURLOPT_CAINFO would replace the
// system store instead.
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

}  // namespace

ResultadoHttp intercambio_http(const PeticionHttp& p, std::chrono::steady_clock::time_point plazo) {
  iniciar_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected(FalloHttp{.tiempo = false, .detalle = "curl_easy_init"});
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabeceras(nullptr, curl_slist_free_all);
  auto agregar = [&](const std::string& h) { cabeceras.reset(curl_slist_append(cabeceras.release(), h.c_str())); };
  for (const auto& h : p.cabeceras) agregar(h);
  agregar("Expect:");  // no 100-continue round trip on larger bodies

  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(plazo - std::chrono::steady_clock::now());
  const long ms = std::max<long>(1, static_cast<long>(resta.count()));
  Recepcion recepcion{.cuerpo = {}, .maximo = p.maximo};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  if (p.tiempo_conexion.count() > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(p.tiempo_conexion.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // the extra CA goes into this request's store only
  if (!p.ca_extra.empty()) {
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, agregar_ca);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &p.ca_extra.native());
  }
  // A declared length beyond the bound is refused before any of the body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(p.maximo));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcion);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (p.metodo == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.cuerpo.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode rc = curl_easy_perform(c);
  long estado = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
  if (rc == CURLE_OK) return RespuestaHttp{.estado = estado, .cuerpo = std::move(recepcion.cuerpo), .desbordado = false};
  // A body too large to keep still came with an answer. Any other failure, including a body cut short,
  // is no answer: a half-read success must not pass for one.
  const bool demasiado = (rc == CURLE_WRITE_ERROR && recepcion.desbordado) || rc == CURLE_FILESIZE_EXCEEDED;
  if (demasiado && estado != 0) return RespuestaHttp{.estado = estado, .cuerpo = {}, .desbordado = true};
  long errno_so = 0;
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &errno_so);
  return std::unexpected(FalloHttp{.tiempo = rc == CURLE_OPERATION_TIMEDOUT || errno_so == ETIMEDOUT,
                                   .detalle = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc))});
}

}  // namespace tindali::so
