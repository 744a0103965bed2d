#!/usr/bin/env python3
"""Hand-run: the scan → line figure in the real window (WebKitGTK and its own bridge) under Xvfb.

    python3 tests/bench/pagina/medir-ventana.py build/release/bin/sonda-ventana

Prints the medians of 30 scans beside the bare round trips they wrap. Xvfb and the window are
started here and stopped by their PIDs.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SONDA = sys.argv[1]
GUION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "medir-ventana.js")


def main():
    raiz = tempfile.mkdtemp(prefix="tindali-medir-ventana-")
    leer, escribir = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escribir), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(escribir,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escribir)
    try:
        with os.fdopen(leer) as f:
            pantalla = ":" + f.readline().strip()
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env.update({"DISPLAY": pantalla, "HOME": raiz, "XDG_RUNTIME_DIR": raiz, "GDK_BACKEND": "x11",
                    "NO_AT_BRIDGE": "1", "LIBGL_ALWAYS_SOFTWARE": "1"})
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
        if xvfb.poll() is None:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait(10)
        shutil.rmtree(raiz, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
