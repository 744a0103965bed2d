/* SQLCipher on Windows: the pinned amalgamation compiled with its crypto provider over CNG
 * (bcrypt.dll), so the Windows build carries no third-party crypto. Included here rather than
 * linked beside it: the provider's structure and constants are the amalgamation's own, never a copy
 * that could drift from it. Same algorithms as the OpenSSL provider of the Linux build (AES-256-CBC
 * without padding, HMAC and PBKDF2 over SHA-1/256/512), so a store moves between the two unchanged. */
#include "sqlite3.c"

#include <bcrypt.h>

static BCRYPT_ALG_HANDLE cng_aes;
static BCRYPT_ALG_HANDLE cng_hmac[3]; /* SQLCIPHER_HMAC_SHA1, _SHA256, _SHA512 */

static int cng_ok(NTSTATUS s) { return s >= 0; }

static int cng_init(void) {
  static const LPCWSTR nombres[3] = {BCRYPT_SHA1_ALGORITHM, BCRYPT_SHA256_ALGORITHM, BCRYPT_SHA512_ALGORITHM};
  int i;
  if (!cng_ok(BCryptOpenAlgorithmProvider(&cng_aes, BCRYPT_AES_ALGORITHM, NULL, 0))) return SQLITE_ERROR;
  if (!cng_ok(BCryptSetProperty(cng_aes, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_CBC,
                                sizeof(BCRYPT_CHAIN_MODE_CBC), 0)))
    return SQLITE_ERROR;
  for (i = 0; i < 3; i++)
    if (!cng_ok(BCryptOpenAlgorithmProvider(&cng_hmac[i], nombres[i], NULL, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      return SQLITE_ERROR;
  return SQLITE_OK;
}

static void cng_shutdown(void) {
  int i;
  if (cng_aes) BCryptCloseAlgorithmProvider(cng_aes, 0);
  cng_aes = NULL;
  for (i = 0; i < 3; i++) {
    if (cng_hmac[i]) BCryptCloseAlgorithmProvider(cng_hmac[i], 0);
    cng_hmac[i] = NULL;
  }
}

static BCRYPT_ALG_HANDLE cng_hmac_de(int algorithm) {
  return (algorithm >= SQLCIPHER_HMAC_SHA1 && algorithm <= SQLCIPHER_HMAC_SHA512) ? cng_hmac[algorithm] : NULL;
}

static const char* cng_get_provider_name(void* ctx) { return "cng"; }
static const char* cng_get_provider_version(void* ctx) { return "bcrypt"; }
static int cng_add_random(void* ctx, const void* buffer, int length) { return SQLITE_OK; }

static int cng_random(void* ctx, void* buffer, int length) {
  return cng_ok(BCryptGenRandom(NULL, (PUCHAR)buffer, (ULONG)length, BCRYPT_USE_SYSTEM_PREFERRED_RNG))
             ? SQLITE_OK : SQLITE_ERROR;
}

static int cng_hmac_fn(void* ctx, int algorithm, const unsigned char* hmac_key, int key_sz, const unsigned char* in,
                       int in_sz, const unsigned char* in2, int in2_sz, unsigned char* out) {
  BCRYPT_ALG_HANDLE alg = cng_hmac_de(algorithm);
  BCRYPT_HASH_HANDLE h = NULL;
  DWORD largo = 0, n = 0;
  int ok;
  if (!alg || in == NULL) return SQLITE_ERROR;
  if (!cng_ok(BCryptGetProperty(alg, BCRYPT_HASH_LENGTH, (PUCHAR)&largo, sizeof largo, &n, 0))) return SQLITE_ERROR;
  if (!cng_ok(BCryptCreateHash(alg, &h, NULL, 0, (PUCHAR)hmac_key, (ULONG)key_sz, 0))) return SQLITE_ERROR;
  ok = cng_ok(BCryptHashData(h, (PUCHAR)in, (ULONG)in_sz, 0)) &&
       (in2 == NULL || cng_ok(BCryptHashData(h, (PUCHAR)in2, (ULONG)in2_sz, 0))) &&
       cng_ok(BCryptFinishHash(h, out, largo, 0));
  BCryptDestroyHash(h);
  return ok ? SQLITE_OK : SQLITE_ERROR;
}

static int cng_kdf(void* ctx, int algorithm, const unsigned char* pass, int pass_sz, const unsigned char* salt,
                   int salt_sz, int workfactor, int key_sz, unsigned char* key) {
  BCRYPT_ALG_HANDLE alg = cng_hmac_de(algorithm);
  if (!alg) return SQLITE_ERROR;
  return cng_ok(BCryptDeriveKeyPBKDF2(alg, (PUCHAR)pass, (ULONG)pass_sz, (PUCHAR)salt, (ULONG)salt_sz,
                                      (ULONGLONG)workfactor, key, (ULONG)key_sz, 0))
             ? SQLITE_OK : SQLITE_ERROR;
}

static int cng_cipher(void* ctx, int mode, const unsigned char* key, int key_sz, const unsigned char* iv,
                      const unsigned char* in, int in_sz, unsigned char* out) {
  BCRYPT_KEY_HANDLE k = NULL;
  UCHAR vector[16];
  ULONG hecho = 0;
  int ok;
  if (key_sz != 32 || in_sz % 16 != 0) return SQLITE_ERROR;
  if (!cng_ok(BCryptGenerateSymmetricKey(cng_aes, &k, NULL, 0, (PUCHAR)key, (ULONG)key_sz, 0))) return SQLITE_ERROR;
  memcpy(vector, iv, sizeof vector); /* CNG writes the chaining state back into the vector it is given */
  ok = mode == SQLCIPHER_ENCRYPT
           ? cng_ok(BCryptEncrypt(k, (PUCHAR)in, (ULONG)in_sz, NULL, vector, sizeof vector, out, (ULONG)in_sz, &hecho, 0))
           : cng_ok(BCryptDecrypt(k, (PUCHAR)in, (ULONG)in_sz, NULL, vector, sizeof vector, out, (ULONG)in_sz, &hecho, 0));
  BCryptDestroyKey(k);
  return ok && hecho == (ULONG)in_sz ? SQLITE_OK : SQLITE_ERROR;
}

static const char* cng_get_cipher(void* ctx) { return "aes-256-cbc"; }
static int cng_get_key_sz(void* ctx) { return 32; }
static int cng_get_iv_sz(void* ctx) { return 16; }
static int cng_get_block_sz(void* ctx) { return 16; }

static int cng_get_hmac_sz(void* ctx, int algorithm) {
  switch (algorithm) {
    case SQLCIPHER_HMAC_SHA1: return 20;
    case SQLCIPHER_HMAC_SHA256: return 32;
    case SQLCIPHER_HMAC_SHA512: return 64;
    default: return 0;
  }
}

static int cng_ctx_init(void** ctx) { return SQLITE_OK; }
static int cng_ctx_free(void** ctx) { return SQLITE_OK; }
static int cng_fips_status(void* ctx) { return 0; }

int sqlcipher_cng_setup(sqlcipher_provider* p) {
  p->init = cng_init;
  p->shutdown = cng_shutdown;
  p->get_provider_name = cng_get_provider_name;
  p->random = cng_random;
  p->hmac = cng_hmac_fn;
  p->kdf = cng_kdf;
  p->cipher = cng_cipher;
  p->get_cipher = cng_get_cipher;
  p->get_key_sz = cng_get_key_sz;
  p->get_iv_sz = cng_get_iv_sz;
  p->get_block_sz = cng_get_block_sz;
  p->get_hmac_sz = cng_get_hmac_sz;
  p->ctx_init = cng_ctx_init;
  p->ctx_free = cng_ctx_free;
  p->add_random = cng_add_random;
  p->fips_status = cng_fips_status;
  p->get_provider_version = cng_get_provider_version;
  return SQLITE_OK;
}
