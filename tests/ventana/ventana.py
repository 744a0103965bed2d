#!/usr/bin/env python3
"""The real window under Xvfb.

sonda-ventana (the window's own code with a test hook) in light and dark: the page loads from the
embedded files, the bridge answers, served paths and the policy hold, a screenshot is taken, closing
the window ends the process. Then tindali-pos itself: it opens its window and creates its store; a
start-up failure and a missing display end it with the error text and a failure status.
Every process is started here and stopped by its PID.

    ventana.py SONDA TINDALI_POS CAPTURAS_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from comun import entorno, iniciar_xvfb, parar

SONDA, POS, CAPTURAS = sys.argv[1:4]
fallos = []


def comprobar(condicion, texto):
    if not condicion:
        fallos.append(texto)
        print("FALLO:", texto)


class ManifiestoLento(BaseHTTPRequestHandler):
    """The web application of the test: its update manifest takes 3 s and offers 0.3.6; any other path is a
    page a link could navigate to."""

    pedidas = []

    def do_GET(self):
        ManifiestoLento.pedidas.append(self.path)
        if self.path == "/descargas/pos/latest.json":
            time.sleep(3)
            cuerpo = json.dumps({"version": "0.3.6", "plataformas": {"linux-x86_64": {"url": "x", "firma": "y"}}})
            tipo = "application/json"
        else:
            cuerpo, tipo = "<!doctype html><title>fuera</title>", "text/html"
        cuerpo = cuerpo.encode()
        self.send_response(200)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        self.wfile.write(cuerpo)

    def log_message(self, *args):
        pass


def sonda(raiz, pantalla, nombre, oscuro, web):
    captura = os.path.join(raiz, nombre + ".png")
    args = [SONDA, "--datos", os.path.join(raiz, "sonda"), "--web", web, "--captura", captura]
    args += ["--oscuro"] if oscuro else []
    t0 = time.monotonic_ns()
    p = subprocess.Popen(args, env=entorno(raiz, pantalla), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        salida, errores = p.communicate(timeout=90)
    except subprocess.TimeoutExpired:
        parar(p)
        comprobar(False, f"{nombre}: la ventana no terminó sola")
        return None
    lineas = dict(l.split("=", 1) for l in salida.splitlines() if "=" in l)
    comprobar(p.returncode == 0, f"{nombre}: estado {p.returncode}\n{errores[-3000:]}")
    comprobar("resultado" in lineas, f"{nombre}: sin resultado de la sonda: {salida} {errores[-2000:]}")
    if "resultado" not in lineas:
        return None
    r = json.loads(lineas["resultado"])
    comprobar(r["modo"] is False, f"{nombre}: modo_desarrollo {r['modo']}")
    # Not a speed target: a T stuck behind B would take the manifest's 3 s.
    comprobar(r["msT"] < 1500, f"{nombre}: el comando B demoró al T ({r['msT']:.0f} ms)")
    comprobar(r["b"] == {"version": "0.3.6", "actual": "0.3.5", "notas": None}, f"{nombre}: respuesta B {r['b']}")
    comprobar(r["productos"] == 14 and r["contados"] >= 1, f"{nombre}: comandos {r}")
    comprobar(r["tipoError"] == "string" and r["error"] == "comando desconocido: borrar_todo", f"{nombre}: error {r}")
    comprobar(r["indice"] == 200 and r["fuente"] == 200 and r["nada"] == 404, f"{nombre}: rutas {r}")
    comprobar(r["politica"].startswith("default-src 'self'; connect-src tindali:;") and "script-src" not in r["politica"],
              f"{nombre}: política {r['politica']}")
    comprobar(r["enLinea"] is False and "script-src-elem" in r["violaciones"], f"{nombre}: guion en línea {r}")
    comprobar(r["red"] == "TypeError" and "connect-src" in r["violaciones"], f"{nombre}: red {r}")
    comprobar(r["hojas"] >= 1, f"{nombre}: sin hoja de estilos")
    comprobar(r["direccion"] == "tindali://localhost/index.html", f"{nombre}: la página se fue a {r['direccion']}")
    comprobar(r["tema"] == ("oscuro" if oscuro else "claro"), f"{nombre}: tema {r['tema']}")
    comprobar(os.path.getsize(captura) > 10000 if os.path.exists(captura) else False, f"{nombre}: sin captura")
    if os.path.exists(captura):
        shutil.copy(captura, os.path.join(CAPTURAS, nombre + ".png"))
    return (int(lineas["cargada"]) - t0) / 1e6


def ventanas(pantalla, raiz):
    r = subprocess.run(["xwininfo", "-root", "-tree", "-display", pantalla], capture_output=True, text=True,
                       env=entorno(raiz, pantalla))
    return r.stdout


def main():
    os.makedirs(CAPTURAS, exist_ok=True)
    raiz = tempfile.mkdtemp(prefix="tindali-ventana-")
    xvfb, pantalla = iniciar_xvfb("1280x1024x24")
    try:
        web = ThreadingHTTPServer(("127.0.0.1", 0), ManifiestoLento)
        threading.Thread(target=web.serve_forever, daemon=True).start()
        base_web = f"http://127.0.0.1:{web.server_address[1]}/"
        tiempos = [sonda(raiz, pantalla, nombre, oscuro, base_web)
                   for nombre, oscuro in (("ventana-clara", False), ("ventana-oscura", True), ("ventana-clara", False))]
        web.shutdown()
        comprobar("/enlace-prueba" not in ManifiestoLento.pedidas, "un clic en un enlace sacó la página a la red")
        print("inicio del proceso a página cargada (ms; el primero en frío):",
              ", ".join(f"{t:.0f}" for t in tiempos if t is not None))

        # tindali-pos itself: its window appears and its store is created in the per-user data folder.
        pos_raiz = os.path.join(raiz, "pos")
        os.makedirs(pos_raiz)
        pos = subprocess.Popen([POS], env=entorno(pos_raiz, pantalla), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
        try:
            # The toplevel is the "Tindali POS" window of 1280x800 (the toolkit's 1x1 leader window shares the name).
            def principal():
                return next((l for l in ventanas(pantalla, pos_raiz).splitlines()
                             if '"Tindali POS"' in l and " 1x1+" not in l), "")
            linea = ""
            fin = time.monotonic() + 40
            while time.monotonic() < fin and not linea and pos.poll() is None:
                time.sleep(0.2)
                linea = principal()
            comprobar(linea != "", "tindali-pos: no apareció la ventana \"Tindali POS\"")
            comprobar("1280x800" in linea, f"tindali-pos: tamaño {linea.strip()}")
            if linea:
                pistas = subprocess.run(["xprop", "-display", pantalla, "-id", linea.split()[0], "WM_NORMAL_HINTS"],
                                        capture_output=True, text=True).stdout
                comprobar("minimum size: 1024 by 640" in pistas, f"tindali-pos: tamaño mínimo {pistas}")
            base = os.path.join(pos_raiz, "datos", "com.kovatec.tindali.pos", "pos.db")
            comprobar(os.path.exists(base), "tindali-pos: no creó su base")
            comprobar(pos.poll() is None, "tindali-pos terminó solo")
        finally:
            parar(pos)

        # A damaged key file: the start-up error on stderr and a failure status, no window kept.
        clave = os.path.join(pos_raiz, "datos", "com.kovatec.tindali.pos", "clave.dat")
        with open(clave, "wb") as f:
            f.write(b"esto no es una clave")
        r = subprocess.run([POS], env=entorno(pos_raiz, pantalla), capture_output=True, text=True, timeout=60)
        comprobar(r.returncode != 0, "clave dañada: terminó con éxito")
        comprobar("clave de la base" in r.stderr and "error al iniciar" not in r.stderr,
                  f"clave dañada: stderr {r.stderr[-500:]}")

        # No display at all: the window cannot be created.
        r = subprocess.run([POS], env=entorno(os.path.join(raiz, "sin"), None), capture_output=True, text=True,
                           timeout=60)
        comprobar(r.returncode != 0, "sin pantalla: terminó con éxito")
        comprobar(r.stderr.startswith("error al iniciar Tindali POS"), f"sin pantalla: stderr {r.stderr[-500:]}")
    finally:
        parar(xvfb)
        shutil.rmtree(raiz, ignore_errors=True)
    if fallos:
        sys.exit(1)
    print("ventana: todo bien")


main()
