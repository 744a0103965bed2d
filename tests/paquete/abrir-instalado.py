#!/usr/bin/env python3
"""The installed till, started as its menu entry says, under an Xvfb of our own: its window appears and
it makes its store in the user's data folder. Usage: abrir-instalado.py USER_FOLDER"""
import os
import shlex
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ventana"))
from comun import entorno, iniciar_xvfb, parar  # noqa: E402

ENTRADA = "/usr/share/applications/com.kovatec.tindali.pos.desktop"


def orden_del_menu():
    with open(ENTRADA, encoding="utf-8") as f:
        for linea in f:
            if linea.startswith("Exec="):
                return shlex.split(linea[5:].strip())
    sys.exit("la entrada del menú no tiene Exec")


def main():
    raiz = sys.argv[1]
    os.makedirs(raiz, exist_ok=True)
    xvfb, pantalla = iniciar_xvfb("1280x1024x24")
    pos = None
    try:
        env = entorno(raiz, pantalla)
        env.pop("LSAN_OPTIONS", None)
        pos = subprocess.Popen(orden_del_menu(), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        fin = time.monotonic() + 60
        linea = ""
        while time.monotonic() < fin and not linea and pos.poll() is None:
            time.sleep(0.2)
            arbol = subprocess.run(["xwininfo", "-root", "-tree", "-display", pantalla], capture_output=True,
                                   text=True).stdout
            linea = next((l for l in arbol.splitlines() if '"Tindali POS"' in l and " 1x1+" not in l), "")
        if not linea:
            parar(pos)
            _, err = pos.communicate()
            sys.exit("el programa instalado no abrió su ventana: " + err[-800:])
        base = os.path.join(raiz, "datos", "com.kovatec.tindali.pos", "pos.db")
        while time.monotonic() < fin and not os.path.exists(base):
            time.sleep(0.2)
        if not os.path.exists(base):
            sys.exit("el programa instalado no creó su base en la carpeta del usuario")
        print("ventana del programa instalado:", linea.strip())
    finally:
        parar(pos)
        parar(xvfb)


main()
