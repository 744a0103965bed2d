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
import os
import shutil
import subprocess
import sys
import tempfile
import time

import caja_demo
from caja_demo import (CupsPrivado, PUERTO_NUBE, abrir_y_entrar, captura, comprobar, control, escucha, esperar, fallos,
                       pos_cmd, rutas_pedidas, tecla, teclear)
from comun import codigo_generado, entorno, iniciar_xvfb, parar

POS, POS_CMD, NUBE, CAPTURAS = sys.argv[1:5]
PANDEBONO, GASEOSA = "7701234500028", "7702090000123"
caja_demo.POS_CMD, caja_demo.CAPTURAS = POS_CMD, CAPTURAS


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

        pos, ventana = abrir_y_entrar(POS, env, os.path.join(raiz, "tindali-pos.log"))
        if not ventana:
            return 1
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
