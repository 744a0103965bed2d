"""Pieces of the window tests that drive the demo build of tindali-pos against nube-demo (whose port the
demo build has fixed at 127.0.0.1:47870): checks that accumulate, waits with a limit, the cloud's control
paths, keystrokes through xdotool, a screenshot of the whole screen, pos-cmd on the till's folder and a
private cupsd. The scripts set POS_CMD and CAPTURAS before they use them."""
import json
import os
import socket
import struct
import subprocess
import time
import urllib.request
import zlib

from comun import parar

POS_CMD = None   # the pos-cmd binary
CAPTURAS = None  # where screenshots go
ID_APP = "com.kovatec.tindali.pos.demo"
PUERTO_NUBE = 47870
WEB = f"http://127.0.0.1:{PUERTO_NUBE}/"
fallos = []  # what failed, in order: the scripts end in failure when it is not empty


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


def controlar(que, cuerpo=None):
    """A control path of the cloud that changes something (a fault, a release)."""
    pedido = urllib.request.Request(WEB + "_demo/" + que, data=json.dumps(cuerpo or {}).encode(),
                                    headers={"Content-Type": "application/json"}, method="POST")
    with urllib.request.urlopen(pedido, timeout=10) as r:
        return json.loads(r.read())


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
    """The whole screen through xwd, written as PNG (xwd's ZPixmap of 3 or 4 bytes a pixel, read by hand).
    Xvfb answers 32 bits a pixel, but 24 once some client has used a 24-bit visual; each line then still
    holds four bytes a pixel."""
    crudo = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=30).stdout
    campos = struct.unpack(">25I", crudo[:100])
    tam_cabeza, ancho, alto, orden, por_linea, ncolores = (
        campos[0], campos[4], campos[5], campos[7], campos[12], campos[19])
    paso = por_linea // ancho if ancho else 0
    if not comprobar(paso in (3, 4), f"xwd con {por_linea} bytes por línea de {ancho} píxeles"):
        return
    datos = crudo[tam_cabeza + 12 * ncolores:]
    filas = bytearray()
    for y in range(alto):
        linea = datos[y * por_linea:y * por_linea + ancho * paso]
        filas.append(0)
        rgb = bytearray(ancho * 3)
        if orden == 0:  # least significant byte first: B G R (X)
            rgb[0::3], rgb[1::3], rgb[2::3] = linea[2::paso], linea[1::paso], linea[0::paso]
        else:  # most significant first: (X) R G B
            d = paso - 3
            rgb[0::3], rgb[1::3], rgb[2::3] = linea[d::paso], linea[d + 1::paso], linea[d + 2::paso]
        filas += rgb

    def trozo(tipo, cuerpo):
        return struct.pack(">I", len(cuerpo)) + tipo + cuerpo + struct.pack(">I", zlib.crc32(tipo + cuerpo))

    png = (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
           + trozo(b"IDAT", zlib.compress(bytes(filas), 6)) + trozo(b"IEND", b""))
    with open(os.path.join(CAPTURAS, nombre + ".png"), "wb") as f:
        f.write(png)


def ventanas(env, *criterio):
    """The visible X windows matching xdotool's search `criterio` (e.g. "--name", "^Tindali POS$")."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", *criterio], env=env, capture_output=True,
                          text=True).stdout.split()


def abrir_y_entrar(pos, env, registro):
    """Starts the till (its output to the file `registro`) and signs in as the cashier by keystrokes: one
    branch, no shift required, so it goes straight to selling. Answers (process, window id or None)."""
    salida = open(registro, "w")
    proceso = subprocess.Popen([pos], env=env, stdout=salida, stderr=subprocess.STDOUT)
    ventana = esperar(lambda: ventanas(env, "--pid", str(proceso.pid), "--name", "^Tindali POS$"), 60, "la ventana")
    if not ventana:
        return proceso, None
    # No window manager under Xvfb: give the window the keyboard focus directly.
    xdotool(env, "windowfocus", "--sync", ventana[0])
    time.sleep(3)  # the page loads and puts the focus in the user field
    # Keys typed before the page is ready are lost, so an attempt the cloud never hears of is typed again.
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
    return proceso, ventana[0]
