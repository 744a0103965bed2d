"""Pieces shared by the window tests and measurements: the environment of a till process under Xvfb,
an Xvfb of our own, and stopping a process we started by its PID."""
import os
import signal
import subprocess

AQUI = os.path.dirname(os.path.abspath(__file__))


def entorno(raiz, pantalla, **extra):
    """A till's environment rooted at `raiz` (its own data, config and cache), on display `pantalla`."""
    e = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
    e.update({
        "HOME": raiz,
        "XDG_DATA_HOME": os.path.join(raiz, "datos"),
        "XDG_CONFIG_HOME": os.path.join(raiz, "config"),
        "XDG_CACHE_HOME": os.path.join(raiz, "cache"),
        "XDG_RUNTIME_DIR": raiz,
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "LSAN_OPTIONS": "suppressions=" + os.path.join(AQUI, "lsan.supp") + ":print_suppressions=0",
    })
    if pantalla:
        e["DISPLAY"] = pantalla
    e.update(extra)
    return e


def parar(proceso):
    if proceso is not None and proceso.poll() is None:
        proceso.send_signal(signal.SIGTERM)
        try:
            proceso.wait(10)
        except subprocess.TimeoutExpired:
            proceso.kill()
            proceso.wait()


def iniciar_xvfb(tamano="1280x800x24"):
    """Starts Xvfb on a free display it picks itself; returns (process, ":N")."""
    leer, escribir = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escribir), "-screen", "0", tamano, "-nolisten", "tcp"],
                            pass_fds=(escribir,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escribir)
    with os.fdopen(leer) as f:
        return xvfb, ":" + f.readline().strip()
