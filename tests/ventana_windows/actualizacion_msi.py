#!/usr/bin/env python3
"""Updates on Windows under Wine, from the installed program's folder, against the native nube-demo:
1. an .msi signed with another key is refused: the text says why, nothing is installed and the program
   is not started again;
2. a correctly signed .msi of the next version: the till ends for the relauncher, which installs it with
   msiexec /passive and starts the installed tindali-pos.exe again (here it reaches its notice that the
   WebView2 Runtime is missing, which is closed); the installed version is the new one.

    actualizacion_msi.py WINE_CORRER PREFIJO MSI VERSION MSI_SIGUIENTE VERSION_SIGUIENTE PROBAR_EXE
                         NUBE_DEMO PREPARAR CLAVE_SECRETA CLAVE_PUBLICA CAPTURAS
"""
import base64
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ventana"))
import caja_demo  # noqa: E402
from caja_demo import captura, comprobar, esperar, escucha, fallos, ventanas  # noqa: E402
from comun import cerrar_ventana, iniciar_xvfb, parar  # noqa: E402
from wine_x import Wine  # noqa: E402

(WINE_CORRER, PREFIJO, MSI, VERSION, MSI_SIGUIENTE, VERSION_SIGUIENTE, PROBAR, NUBE, PREPARAR, SECRETA, PUBLICA,
 CAPTURAS) = sys.argv[1:13]
caja_demo.CAPTURAS = CAPTURAS
CLAVE = r"HKCU\Software\Kovatec\Tindali POS"


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def clave_publica(ruta):
    """The built-in key's form: the .pub file, base64-encoded whole."""
    with open(ruta, "rb") as f:
        return base64.b64encode(f.read()).decode()


def actualizar(wine, probar, carpeta_oferta, raiz):
    """nube-demo offers `carpeta_oferta`; the installed folder's probar-actualizacion installs it:
    (status, output)."""
    puerto = puerto_libre()
    nube = subprocess.Popen([NUBE, "--puerto", str(puerto), "--actualizacion", carpeta_oferta],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        esperar(lambda: escucha(puerto), 30, "nube-demo escucha")
        # Output into a file, not a pipe: the relauncher it starts may hold the pipe open long after.
        registro = os.path.join(raiz, f"probar-{puerto}.txt")
        with open(registro, "wb") as f:
            p = subprocess.Popen(["wine", probar, f"http://127.0.0.1:{puerto}/descargas/pos/latest.json",
                                  clave_publica(PUBLICA)], env=wine.env, stdout=f, stderr=subprocess.STDOUT)
            try:
                estado = p.wait(300)
            except subprocess.TimeoutExpired:
                estado = None
            parar(p)
        with open(registro, "rb") as f:
            return estado, f.read().decode("utf-8", "replace")
    finally:
        parar(nube)


def main():
    os.makedirs(CAPTURAS, exist_ok=True)
    raiz = tempfile.mkdtemp(prefix="tindali-actualizacion-", dir=os.path.dirname(PREFIJO))
    xvfb, pantalla = iniciar_xvfb()
    wine = None
    programas = None
    try:
        wine = Wine(WINE_CORRER, PREFIJO, pantalla)
        programas = os.path.join(wine.ruta_unix(wine.variable("LOCALAPPDATA")), "Programs", "Tindali POS")
        wine.quitar_producto(programas, MSI_SIGUIENTE, MSI)
        estado, texto = wine.correr("msiexec", "/i", MSI, "/qn")
        if not comprobar(estado == 0, f"msiexec /i terminó con {estado}: {texto[-400:]}"):
            return 1
        # Where the till runs from: the install folder.
        probar = os.path.join(programas, "probar-actualizacion.exe")
        shutil.copy(PROBAR, probar)

        # 1. Signed with another key: refused, nothing installed, nothing started.
        otra = os.path.join(raiz, "otra-clave")
        subprocess.run(["minisign", "-G", "-W", "-p", otra + ".pub", "-s", otra + ".key"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mal_firmada = os.path.join(raiz, "mal-firmada")
        subprocess.run([PREPARAR, otra + ".key", mal_firmada, MSI_SIGUIENTE, VERSION_SIGUIENTE], check=True)
        estado, texto = actualizar(wine, probar, mal_firmada, raiz)
        comprobar(estado == 3, f"la actualización mal firmada terminó con {estado}: {texto[-400:]}")
        comprobar("terminando" not in texto, "la actualización mal firmada dejó terminar la caja")
        print("actualización mal firmada:", texto.strip()[-300:], flush=True)
        time.sleep(5)
        comprobar(not ventanas(wine.env, "--name", "^Tindali POS$"), "la actualización mal firmada abrió el programa")
        comprobar(wine.registro(CLAVE, "version") == VERSION, "la actualización mal firmada cambió la versión")

        # 2. Signed with the key the program trusts: installed, and the program started again.
        bien_firmada = os.path.join(raiz, "bien-firmada")
        subprocess.run([PREPARAR, SECRETA, bien_firmada, MSI_SIGUIENTE, VERSION_SIGUIENTE], check=True)
        estado, texto = actualizar(wine, probar, bien_firmada, raiz)
        comprobar(estado == 0 and "terminando" in texto,
                  f"la actualización bien firmada terminó con {estado}: {texto[-400:]}")
        esperar(lambda: wine.registro(CLAVE, "version") == VERSION_SIGUIENTE, 180, "la versión nueva instalada")
        caja = esperar(lambda: ventanas(wine.env, "--name", "^Tindali POS$"), 120,
                       "el programa instalado, abierto otra vez por el relanzador")
        if caja:
            time.sleep(2)
            captura(wine.env, "actualizacion-relanzado")
            cerrar_ventana(pantalla, caja[0])
        comprobar(os.path.isfile(os.path.join(programas, "tindali-pos.exe")), "tindali-pos.exe falta tras actualizar")
    finally:
        if programas is not None:
            # The relaunched till closes after its box; then the product and the copied test program go.
            wine.quitar_producto(programas, MSI_SIGUIENTE, MSI)
        parar(xvfb)
        shutil.rmtree(raiz, ignore_errors=True)
    print("bien" if not fallos else f"{len(fallos)} fallos")
    return 0 if not fallos else 1


if __name__ == "__main__":
    sys.exit(main())
