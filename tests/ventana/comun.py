"""Pieces shared by the window tests and measurements: the environment of a till process under Xvfb,
an Xvfb of our own, stopping a process we started by its PID, and what a running process has mapped."""
import os
import signal
import subprocess

AQUI = os.path.dirname(os.path.abspath(__file__))


def entorno(raiz, pantalla, sin_gl=True, **extra):
    """A till's environment rooted at `raiz` (its own data, config and cache), on display `pantalla`;
    `sin_gl=False` keeps the window's GL as it is in use (measurements)."""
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
    if sin_gl:
        # No GL in the window under test: GTK draws it with cairo and GDK creates no GL context, so WebKit
        # keeps the page unaccelerated too. Under Xvfb the GL driver is a software one (llvmpipe) that
        # compiles every shader to machine code at run time; on some CPUs that code's allocations reach
        # the leak check as leaks of no known module, which no suppression can tell from a leak of ours.
        # WebKit still opens an EGL display in this process (the driver's library gets mapped) but draws
        # nothing with it. `codigo_generado` checks that this holds.
        e.update({"GSK_RENDERER": "cairo", "GDK_DEBUG": "gl-disable"})
    if pantalla:
        e["DISPLAY"] = pantalla
    e.update(extra)
    return e


def codigo_generado(pid):
    """Machine code that process `pid` generated at run time and sealed: anonymous mappings it may
    execute but not write, which is how a JIT such as the software GL driver's leaves each compiled
    shader. (JavaScriptCore's pool, readable, writable and executable, is not one of them.) Empty if
    the process is already gone."""
    zonas = []
    try:
        with open(f"/proc/{pid}/maps") as f:
            for linea in f:
                campos = linea.split(maxsplit=5)
                nombre = campos[5].strip() if len(campos) > 5 else ""
                if "x" in campos[1] and "w" not in campos[1] and (nombre == "" or nombre.startswith("/memfd:")):
                    zonas.append(linea.strip())
    except (FileNotFoundError, ProcessLookupError):
        pass
    return zonas


def bibliotecas(pid, *partes):
    """The files mapped by process `pid` whose name holds one of `partes`."""
    nombres = set()
    try:
        with open(f"/proc/{pid}/maps") as f:
            for linea in f:
                campos = linea.split(maxsplit=5)
                if len(campos) > 5 and any(p in campos[5] for p in partes):
                    nombres.add(campos[5].strip())
    except (FileNotFoundError, ProcessLookupError):
        pass
    return sorted(nombres)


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
