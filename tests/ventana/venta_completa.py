#!/usr/bin/env python3
"""The whole road of a sale in the real window, driven only by keystrokes.

The demo build of tindali-pos runs under Xvfb against nube-demo (the demo build's cloud is fixed at
127.0.0.1:47870) with a private cupsd whose raw queue "Tiquetes" writes each job to a file. xdotool types
as a cashier and a barcode scanner would: sign in, scan two codes, F9, Enter to pay the pre-filled cash,
then F10 to reprint. The test then checks the sale reached the simulated cloud with its lines and that
both receipts reached the queue as ESC/POS bytes, and that the window ran no machine code generated at
run time (it runs without GL, comun.entorno). Screenshots of the selling view and of the finish dialog
go to the capture folder. Every process is started here and stopped by its PID.

    venta_completa.py TINDALI_POS POS_CMD NUBE_DEMO CAPTURAS_DIR
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

from comun import codigo_generado, entorno, iniciar_xvfb, parar

POS, POS_CMD, NUBE, CAPTURAS = sys.argv[1:5]
ID_APP = "com.kovatec.tindali.pos.demo"
PUERTO_NUBE = 47870
WEB = f"http://127.0.0.1:{PUERTO_NUBE}/"
PANDEBONO, GASEOSA = "7701234500028", "7702090000123"
fallos = []


def comprobar(condicion, texto):
    if not condicion:
        fallos.append(texto)
        print("FALLO:", texto, flush=True)
    return condicion


def esperar(condicion, segundos, que, anotar=True):
    limite = time.monotonic() + segundos
    while time.monotonic() < limite:
        r = condicion()
        if r:
            return r
        time.sleep(0.2)
    if anotar:
        comprobar(False, f"no pasó en {segundos} s: {que}")
    return None


def escucha(puerto):
    """Whether something accepts connections on the loopback port. (A trial bind would also fail for a
    minute after the previous run, while its closed connections linger in TIME_WAIT.)"""
    with socket.socket() as s:
        try:
            s.connect(("127.0.0.1", puerto))
            return True
        except OSError:
            return False


def se_conecta(ruta):
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(ruta)
            return True
        except OSError:
            return False


class CupsPrivado:
    """A cupsd of our own on a unix socket in its folder; its "capture" backend copies each job to a file."""

    def __init__(self, raiz):
        self.dir = os.path.join(raiz, "cups")
        self.socket = os.path.join(self.dir, "cups.sock")
        self.salida = os.path.join(self.dir, "salida")
        for d in ("root", "bin/backend", "bin/daemon", "spool", "cache", "state", "tmp", "log", "salida"):
            os.makedirs(os.path.join(self.dir, d))
        os.symlink("/usr/lib/cups/daemon/cups-exec", os.path.join(self.dir, "bin/daemon/cups-exec"))
        backend = os.path.join(self.dir, "bin/backend/capture")
        with open(backend, "w") as f:
            # With no arguments CUPS is asking for devices: none. Root-owned 0700 makes cupsd run it as root.
            f.write('#!/bin/sh\n[ $# -eq 0 ] && exit 0\ndir=${DEVICE_URI#capture:}\n'
                    'cp "$6" "$dir/.$1.tmp" && mv "$dir/.$1.tmp" "$dir/$1.bin"\n')
        os.chmod(backend, 0o700)
        d = self.dir
        with open(os.path.join(d, "root/cups-files.conf"), "w") as f:
            f.write(f"ServerRoot {d}/root\nServerBin {d}/bin\nDataDir /usr/share/cups\nCacheDir {d}/cache\n"
                    f"StateDir {d}/state\nRequestRoot {d}/spool\nTempDir {d}/tmp\nErrorLog {d}/log/error_log\n"
                    f"AccessLog {d}/log/access_log\nPageLog {d}/log/page_log\nPrintcap {d}/printcap\n")
        with open(os.path.join(d, "root/cupsd.conf"), "w") as f:
            f.write(f"Listen {self.socket}\nBrowsing No\nDefaultShared No\nWebInterface No\nErrorPolicy abort-job\n"
                    "LogLevel info\n<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        self.proceso = subprocess.Popen(
            ["/usr/sbin/cupsd", "-f", "-c", f"{d}/root/cupsd.conf", "-s", f"{d}/root/cups-files.conf"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        esperar(lambda: se_conecta(self.socket), 20, "cupsd escucha")

    def agregar_cola(self, nombre):
        r = subprocess.run(["/usr/sbin/lpadmin", "-p", nombre, "-E", "-v", "capture:" + self.salida],
                           env={**os.environ, "CUPS_SERVER": self.socket}, capture_output=True, text=True)
        return comprobar(r.returncode == 0, f"lpadmin: {r.stderr}")

    def trabajos(self):
        return sorted(os.path.join(self.salida, n) for n in os.listdir(self.salida) if n.endswith(".bin"))

    def parar(self):
        parar(self.proceso)


def pos_cmd(env, nombre, args=None):
    datos = os.path.join(env["XDG_DATA_HOME"], ID_APP)
    r = subprocess.run([POS_CMD, "--datos", datos, nombre] + ([json.dumps(args)] if args is not None else []),
                       env=env, capture_output=True, text=True, timeout=60)
    comprobar(r.returncode == 0, f"pos-cmd {nombre}: {r.returncode} {r.stderr}")
    return json.loads(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def control(que):
    with urllib.request.urlopen(WEB + "_demo/" + que, timeout=10) as r:
        return json.loads(r.read())


def rutas_pedidas():
    return [p["ruta"] for p in control("registro")]


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, timeout=30)


def teclear(env, texto):
    # A scanner types fast; a short delay per key keeps X from dropping any.
    xdotool(env, "type", "--delay", "25", texto)


def tecla(env, *teclas):
    xdotool(env, "key", "--delay", "60", *teclas)


def captura(env, nombre):
    """The whole screen through xwd, written as PNG (xwd's 32-bit ZPixmap, read by hand)."""
    crudo = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=30).stdout
    campos = struct.unpack(">25I", crudo[:100])
    tam_cabeza, ancho, alto, orden, bpp, por_linea, ncolores = (
        campos[0], campos[4], campos[5], campos[7], campos[11], campos[12], campos[19])
    if not comprobar(bpp == 32, f"xwd con {bpp} bits por píxel"):
        return
    datos = crudo[tam_cabeza + 12 * ncolores:]
    filas = bytearray()
    for y in range(alto):
        linea = datos[y * por_linea:y * por_linea + ancho * 4]
        filas.append(0)
        if orden == 0:  # BGRX
            rgb = bytearray(ancho * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = linea[2::4], linea[1::4], linea[0::4]
        else:  # XRGB
            rgb = bytearray(ancho * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = linea[1::4], linea[2::4], linea[3::4]
        filas += rgb

    def trozo(tipo, cuerpo):
        return struct.pack(">I", len(cuerpo)) + tipo + cuerpo + struct.pack(">I", zlib.crc32(tipo + cuerpo))

    png = (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
           + trozo(b"IDAT", zlib.compress(bytes(filas), 6)) + trozo(b"IEND", b""))
    with open(os.path.join(CAPTURAS, nombre + ".png"), "wb") as f:
        f.write(png)


def main():
    os.makedirs(CAPTURAS, exist_ok=True)
    if escucha(PUERTO_NUBE):
        print(f"FALLO: el puerto {PUERTO_NUBE} de la nube de demostración está ocupado")
        return 1
    raiz = tempfile.mkdtemp(prefix="tindali-punta-")
    xvfb, pantalla = iniciar_xvfb()
    cups = nube = pos = None
    try:
        cups = CupsPrivado(raiz)
        cups.agregar_cola("Tiquetes")
        env = entorno(raiz, pantalla, CUPS_SERVER=cups.socket)
        nube = subprocess.Popen([NUBE, "--puerto", str(PUERTO_NUBE)], stdout=subprocess.DEVNULL)
        esperar(lambda: escucha(PUERTO_NUBE), 20, "nube-demo escucha")

        # The till's printer is the private queue; after each sale it prints one copy without asking.
        config = pos_cmd(env, "config_impresion")
        if not comprobar(isinstance(config, dict), f"config_impresion: {config}"):
            return 1
        config.update({"impresora": "Tiquetes", "al_finalizar": "IMPRIMIR", "copias": 1, "preguntar_copias": False,
                       "imprimir_logo": False, "abrir_cajon": False})
        pos_cmd(env, "guardar_config_impresion", {"config": config})

        registro_pos = open(os.path.join(raiz, "tindali-pos.log"), "w")
        pos = subprocess.Popen([POS], env=env, stdout=registro_pos, stderr=subprocess.STDOUT)
        ventana = esperar(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tindali POS$"], env=env,
                                                 capture_output=True, text=True).stdout.split(), 60, "la ventana")
        if not ventana:
            return 1
        # No window manager under Xvfb: give the window the keyboard focus directly.
        xdotool(env, "windowfocus", "--sync", ventana[0])
        time.sleep(3)  # the page loads and puts the focus in the user field

        # Sign in as the cashier; one branch, no shift required: straight to selling. Keys typed before
        # the page is ready are lost, so an attempt the cloud never hears of is typed again.
        entro = None
        for _ in range(3):
            tecla(env, "ctrl+a")
            teclear(env, "cajero")
            tecla(env, "Tab")
            teclear(env, "cajero123")
            tecla(env, "Return")
            entro = esperar(lambda: "auth/login" in " ".join(rutas_pedidas()), 10, "auth/login", anotar=False)
            if entro:
                break
        comprobar(entro, "el ingreso no llegó a la nube en tres intentos")
        esperar(lambda: any(r.startswith("descorche/resumen") for r in rutas_pedidas()), 60,
                "la descarga del catálogo al entrar")
        time.sleep(1)
        captura(env, "ventana-venta")

        # Scanner: two codes, each ended by Enter.
        for codigo in (PANDEBONO, GASEOSA, PANDEBONO):
            teclear(env, codigo)
            tecla(env, "Return")
            time.sleep(0.8)
        tecla(env, "F9")
        time.sleep(1.5)
        captura(env, "ventana-finalizar")
        tecla(env, "Return")  # the cash row carries the amount to collect

        ventas = esperar(lambda: control("ventas") or None, 30, "la venta llega a la nube")
        trabajos = esperar(lambda: cups.trabajos() or None, 30, "el tiquete llega a la cola")
        time.sleep(1)
        captura(env, "ventana-tras-venta")
        tecla(env, "F10")
        reimpreso = esperar(lambda: len(cups.trabajos()) >= 2 or None, 30, "la reimpresión llega a la cola")

        if ventas:
            comprobar(len(ventas) == 1, f"ventas en la nube: {ventas}")
            v = next(iter(ventas.values()))
            comprobar(v["tipo_documento"] == "FACTURA_POS", f"documento: {v}")
            cuerpos = [p["cuerpo"] for p in control("registro") if p["ruta"].startswith("ventas/create-v2")]
            if comprobar(cuerpos, "sin cuerpo de ventas/create-v2"):
                c = cuerpos[0]
                # Two Pandebono at 1,500 and a Gaseosa at 3,000: 6,000 in cash, three units on two lines.
                comprobar(c.get("total_final") == 6000, f"total_final: {c.get('total_final')}")
                items = c.get("items") or []
                comprobar(len(items) == 2, f"items subidos: {items}")
        for i, t in enumerate(cups.trabajos() if trabajos else []):
            with open(t, "rb") as f:
                b = f.read()
            comprobar(b.startswith(b"\x1b@"), f"tiquete {i}: no empieza con ESC @")
            comprobar(b"Pandebono" in b and b"Gaseosa 400 ml" in b, f"tiquete {i}: sin los productos")
            comprobar(b"\x1dV" in b, f"tiquete {i}: sin corte")
            if i == 0:
                shutil.copy(t, os.path.join(CAPTURAS, "tiquete-punta-a-punta.bin"))
        comprobar(reimpreso, "F10 no reimprimió")
        comprobar(pos.poll() is None, "tindali-pos terminó antes de tiempo")
        generado = codigo_generado(pos.pid)
        comprobar(not generado, f"tindali-pos: código máquina generado en ejecución: {generado[:4]}")
    finally:
        parar(pos)
        parar(nube)
        if cups:
            cups.parar()
        parar(xvfb)
        registro = os.path.join(raiz, "tindali-pos.log")
        if fallos and os.path.exists(registro):
            with open(registro, errors="replace") as f:
                print("--- tindali-pos:\n" + f.read()[-4000:])
        shutil.rmtree(raiz, ignore_errors=True)
    print("bien" if not fallos else f"{len(fallos)} fallos")
    return 0 if not fallos else 1


if __name__ == "__main__":
    sys.exit(main())
