"""Windows programs under Wine on an Xvfb of the test's own, in the Windows build's prefix
(scripts/wine-correr makes it and keeps its wineserver; here the programs also get a display, for the
boxes they show). Every process is started here and stopped by its PID."""
import os
import shutil
import subprocess
import sys
import time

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

    def procesos(self, programa):
        """Process ids of this prefix's running Windows programs whose command line names `programa`
        (e.g. the installed till, started by the relauncher and not by the test)."""
        ids = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    linea = f.read().decode("utf-8", "replace").lower()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    entorno = f.read().split(b"\0")
            except OSError:
                continue
            if programa.lower() in linea and f"WINEPREFIX={self.prefijo}".encode() in entorno:
                ids.append(int(pid))
        return ids

    def quitar_producto(self, carpeta, *paquetes, tiempo=60):
        """Uninstalls `paquetes` (whatever an earlier, interrupted run left too) once no program of the
        install folder is running (Windows cannot delete a running exe), then removes what is left of
        the folder: the next test starts from a prefix without the product."""
        self.esperar_sin_programas(carpeta, tiempo)
        for m in paquetes:
            self.correr("msiexec", "/x", m, "/qn")
        shutil.rmtree(carpeta, ignore_errors=True)

    def esperar_sin_programas(self, carpeta, tiempo=60):
        """Waits until no program of the install folder `carpeta` is running (Windows can neither
        replace nor delete a running exe, nor the DLL it loaded); answers whether none is."""
        limite = time.monotonic() + tiempo
        while self.procesos(os.path.basename(carpeta)):
            if time.monotonic() >= limite:
                return False
            time.sleep(0.2)
        return True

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
