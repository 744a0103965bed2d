#!/usr/bin/env python3
"""Hand-run: the scan → line figure in the real window (WebKitGTK and its own bridge) under Xvfb.

    python3 tests/bench/pagina/medir-ventana.py build/release/bin/sonda-ventana

Prints the medians of 30 scans beside the bare round trips they wrap. Xvfb and the window are
started here and stopped by their PIDs.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ventana"))
from comun import entorno, iniciar_xvfb, parar  # noqa: E402

SONDA = sys.argv[1]
GUION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "medir-ventana.js")


def main():
    raiz = tempfile.mkdtemp(prefix="tindali-medir-ventana-")
    xvfb, pantalla = iniciar_xvfb()
    try:
        env = entorno(raiz, pantalla, sin_gl=False)  # the window as it draws in use
        p = subprocess.run([SONDA, "--datos", os.path.join(raiz, "sonda"), "--web", "http://127.0.0.1:9/",
                            "--captura", os.path.join(raiz, "c.png"), "--guion", GUION],
                           env=env, capture_output=True, text=True, timeout=180)
        lineas = dict(l.split("=", 1) for l in p.stdout.splitlines() if "=" in l)
        if "resultado" not in lineas:
            print(p.stdout, p.stderr[-3000:])
            return 1
        r = json.loads(lineas["resultado"])
        print(f"ventana real, {r['rondas']} escaneos ({r['lineas']} líneas al final); medianas "
              "(el reloj de la página en WebKit cuenta milisegundos enteros):")
        print(f"  escaneo → línea pintada   {r['escaneo']:7.2f} ms   razón {r['escaneo'] / max(r['busqueda'], 1):.2f} "
              f"frente a buscar_productos solo {r['busqueda']:.2f} ms")
        print(f"  buscar_productos          {r['busqueda']:7.2f} ms   razón {max(r['busqueda'], 1) / max(r['vacio'], 1):.2f} "
              f"frente a un comando vacío {r['vacio']:.2f} ms")
        return 0
    finally:
        parar(xvfb)
        shutil.rmtree(raiz, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
