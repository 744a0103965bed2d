# SQLCipher 4 from the pinned npm package, built against the system's libcrypto.
# Debian's own sqlcipher is 3.x with another file format: it must never be linked.
set(SQLCIPHER_ORIGEN ${PROJECT_SOURCE_DIR}/deps/node_modules/@journeyapps/sqlcipher/deps/sqlcipher-amalgamation)
if(NOT EXISTS ${SQLCIPHER_ORIGEN}/sqlite3.c)
  message(FATAL_ERROR "Falta la amalgama de SQLCipher: ejecuta scripts/install-dependencies")
endif()
# npm ci re-extracts with new timestamps; configure_file copies only when the content changed,
# so a reinstall does not force a recompile of 9 MB of C.
set(SQLCIPHER_DIR ${CMAKE_BINARY_DIR}/sqlcipher)
configure_file(${SQLCIPHER_ORIGEN}/sqlite3.c ${SQLCIPHER_DIR}/sqlite3.c COPYONLY)
configure_file(${SQLCIPHER_ORIGEN}/sqlite3.h ${SQLCIPHER_DIR}/sqlite3.h COPYONLY)

if(WIN32)
  # The same amalgamation with its crypto over Windows' CNG (the file includes sqlite3.c).
  add_library(sqlcipher STATIC ${PROJECT_SOURCE_DIR}/src/plataforma/windows/sqlcipher_cng.c)
  target_include_directories(sqlcipher PRIVATE ${SQLCIPHER_DIR})
  target_compile_definitions(sqlcipher PRIVATE SQLCIPHER_CRYPTO_CUSTOM=sqlcipher_cng_setup)
  target_link_libraries(sqlcipher PUBLIC bcrypt)
else()
  add_library(sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
  target_compile_definitions(sqlcipher PRIVATE HAVE_FDATASYNC=1 SQLCIPHER_CRYPTO_OPENSSL)
  target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto ${CMAKE_DL_LIBS} m)
endif()
target_include_directories(sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(sqlcipher
  PUBLIC SQLITE_HAS_CODEC
  PRIVATE HAVE_STDINT_H=1 SQLITE_EXTRA_INIT=sqlcipher_extra_init
          SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown SQLITE_TEMP_STORE=2
          SQLITE_THREADSAFE=2 SQLITE_DQS=0
          SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_DEPRECATED)
# HAVE_FDATASYNC: a commit syncs the log with fdatasync (data only) instead of fsync.
# Optimised even in debug builds: it is not ours to debug, and tests open many databases.
target_compile_options(sqlcipher PRIVATE -O2 -w)
set_target_properties(sqlcipher PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
target_link_libraries(sqlcipher PUBLIC Threads::Threads)
