#!/usr/bin/env python3
"""One till per data folder, and closing the window never waits for the cloud.

The demo build runs under Xvfb against nube-demo, which holds the catalogue download that signing in
starts. While it is held:
1. a second tindali-pos on the same folder shows a dialog saying the till is already open, and ends
   (status 1) once the dialog is closed, without having opened the store;
2. the first window is closed as its close button would (WM_DELETE_WINDOW): the process ends at once,
   although the download still waits in the cloud's hands (the old till waited for it, 12 s or more);
3. a new start on the folder (pos-cmd) finds the store whole and still signed in.
Every process is started here and stopped by its PID.

    una_caja.py TINDALI_POS POS_CMD NUBE_DEMO CAPTURAS_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import caja_demo
from caja_demo import (PUERTO_NUBE, abrir_y_entrar, captura, comprobar, controlar, escucha, esperar, fallos, pos_cmd,
                       rutas_pedidas, ventanas)
from comun import cerrar_ventana, entorno, iniciar_xvfb, parar

POS, POS_CMD, NUBE, CAPTURAS = sys.argv[1:5]
caja_demo.POS_CMD, caja_demo.CAPTURAS = POS_CMD, CAPTURAS
YA_ABIERTO = "Tindali POS ya está abierto en este equipo: usa la ventana que ya está abierta"


def main():
    os.makedirs(CAPTURAS, exist_ok=True)
    if escucha(PUERTO_NUBE):
        print(f"FALLO: el puerto {PUERTO_NUBE} de la nube de demostración está ocupado")
        return 1
    raiz = tempfile.mkdtemp(prefix="tindali-una-caja-")
    xvfb, pantalla = iniciar_xvfb()
    nube = pos = segunda = None
    try:
        env = entorno(raiz, pantalla)
        nube = subprocess.Popen([NUBE, "--puerto", str(PUERTO_NUBE)], stdout=subprocess.DEVNULL)
        esperar(lambda: escucha(PUERTO_NUBE), 20, "nube-demo escucha")
        controlar("falla", {"ruta": "inventario/get-inventario-pos-scroll", "retener": True})

        pos, ventana = abrir_y_entrar(POS, env, os.path.join(raiz, "tindali-pos.log"))
        if not ventana:
            return 1
        if not esperar(lambda: any(r.startswith("inventario/") for r in rutas_pedidas()), 60,
                       "la descarga del catálogo llega a la nube"):
            return 1

        # 1. A second start on the same folder.
        with open(os.path.join(raiz, "segunda.log"), "w") as salida:
            segunda = subprocess.Popen([POS], env=env, stdout=salida, stderr=subprocess.STDOUT)
            dialogo = esperar(lambda: ventanas(env, "--pid", str(segunda.pid)), 60, "el aviso de la segunda caja")
            if dialogo:
                time.sleep(1)  # drawn
                captura(env, "ventana-segunda-caja")
                comprobar(segunda.poll() is None, "la segunda caja terminó sin esperar a que se cierre su aviso")
                cerrar_ventana(pantalla, dialogo[0])
            try:
                estado = segunda.wait(30)
            except subprocess.TimeoutExpired:
                estado = None
        comprobar(estado == 1, f"la segunda caja terminó con {estado}")
        with open(os.path.join(raiz, "segunda.log"), errors="replace") as f:
            comprobar(YA_ABIERTO in f.read(), "la segunda caja no dijo que la caja ya está abierta")
        comprobar(pos.poll() is None, "la primera caja se cerró")

        # 2. Closing the first window while the download is held.
        inicio = time.monotonic()
        cerrar_ventana(pantalla, ventana)
        try:
            pos.wait(30)
        except subprocess.TimeoutExpired:
            pass
        segundos = time.monotonic() - inicio
        print(f"la ventana se cerró con una descarga en curso: el proceso terminó en {segundos:.2f} s", flush=True)
        comprobar(pos.poll() is not None, "tindali-pos sigue vivo 30 s después de cerrar su ventana")
        # The held request is still in the cloud's hands: the process did not wait for it.
        comprobar(segundos < 5, f"tindali-pos tardó {segundos:.1f} s en terminar")

        # 3. A new start finds the store whole and still signed in.
        sesion = pos_cmd(env, "estado_sesion")
        comprobar(isinstance(sesion, dict) and sesion.get("usuario"), f"estado_sesion tras cerrar: {sesion}")
        comprobar(pos_cmd(env, "pendientes_sync") == 0, "pendientes tras cerrar")
    finally:
        parar(segunda)
        parar(pos)
        parar(nube)
        parar(xvfb)
        if fallos:
            for nombre in ("tindali-pos.log", "segunda.log"):
                ruta = os.path.join(raiz, nombre)
                if os.path.exists(ruta):
                    with open(ruta, errors="replace") as f:
                        print(f"--- {nombre}:\n" + f.read()[-4000:])
        shutil.rmtree(raiz, ignore_errors=True)
    print("bien" if not fallos else f"{len(fallos)} fallos")
    return 0 if not fallos else 1


if __name__ == "__main__":
    sys.exit(main())
