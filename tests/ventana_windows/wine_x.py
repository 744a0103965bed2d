"""Windows programs under Wine on an Xvfb of the test's own, in the Windows build's prefix
(scripts/wine-correr makes it and keeps its wineserver; here the programs also get a display, for the
boxes they show). Every process is started here and stopped by its PID."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ventana"))

from comun import parar  # noqa: E402


class Wine:
    def __init__(self, wine_correr, prefijo, pantalla):
        self.prefijo = prefijo
        # The prefix made and its wineserver running (on first use it takes a while).
        subprocess.run([wine_correr, prefijo, "cmd", "/c", "exit"], check=True, timeout=600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "TEMP", "TMP")}
        self.env.update({"WINEPREFIX": prefijo, "WINEARCH": "win64", "WINEDEBUG": "-all",
                         "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d", "LC_ALL": "C.UTF-8",
                         "DISPLAY": pantalla})

    def correr(self, *args, tiempo=300):
        """Runs to the end: (status, stdout+stderr as text)."""
        r = subprocess.run(["wine", *args], env=self.env, capture_output=True, timeout=tiempo)
        return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")

    def iniciar(self, *args, salida=None):
        return subprocess.Popen(["wine", *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=salida if salida is not None else subprocess.DEVNULL)

    def ruta_unix(self, ruta_windows):
        r = subprocess.run(["winepath", "-u", ruta_windows], env=self.env, capture_output=True, text=True, timeout=60)
        return r.stdout.strip()

    def variable(self, nombre):
        """A variable of the Windows environment, e.g. LOCALAPPDATA."""
        r = subprocess.run(["wine", "cmd", "/c", "echo", f"%{nombre}%"], env=self.env, capture_output=True, timeout=300)
        # cmd writes in the prefix's ANSI code page (the user's folder is "José Ñandú").
        texto = r.stdout.decode("cp1252", "replace").strip()
        return texto.splitlines()[-1].strip() if texto else ""

    def registro(self, clave, valor):
        """A value of the Windows registry, or None."""
        estado, texto = self.correr("reg", "query", clave, "/v", valor)
        if estado != 0:
            return None
        for linea in texto.splitlines():
            partes = linea.split(None, 2)
            if len(partes) == 3 and partes[0] == valor:
                return partes[2].strip()
        return None


__all__ = ["Wine", "parar"]
