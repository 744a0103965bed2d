#!/usr/bin/env python3
"""Dibuja las dos imágenes de la página: la etiqueta de precio que va detrás de
cada foto de producto (page/assets/tag.png, 512x512) y el logo dorado de la
marca (page/assets/tindali-gold.webp, 256x244 con transparencia).

Se corre a mano cuando cambia el dibujo; el build no la usa, usa los archivos
ya guardados en page/assets/.

Paquetes de Debian que necesita: python3, librsvg2-bin (rsvg-convert) y webp (cwebp).
    apt-get install -y python3 librsvg2-bin webp
    python3 tools/assets/dibujar_recursos.py
"""
import pathlib
import subprocess
import tempfile

RAIZ = pathlib.Path(__file__).resolve().parents[2]
DESTINO = RAIZ / "page" / "assets"

# Gris neutro: la etiqueta queda de fondo sobre el área clara de la foto y no
# debe competir con la foto del producto cuando carga.
ETIQUETA = """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="cuerpo" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#e5e5ea"/>
      <stop offset="1" stop-color="#c7c7cc"/>
    </linearGradient>
  </defs>
  <g transform="translate(-14 -14) rotate(-45 256 256)">
    <path d="M256 18 L360 112 V452 A28 28 0 0 1 332 480 H180 A28 28 0 0 1 152 452 V112 Z"
          fill="url(#cuerpo)" stroke="#aeaeb2" stroke-width="10" stroke-linejoin="round"/>
    <circle cx="256" cy="128" r="26" fill="#f5f5f7" stroke="#aeaeb2" stroke-width="10"/>
    <path d="M206 250 H306 M206 306 H306 M206 362 H276" stroke="#aeaeb2" stroke-width="18" stroke-linecap="round"/>
  </g>
</svg>
"""

# Bolsa de compras dorada con una T: se lee igual a 30 px en la barra que a
# 96 px en la tarjeta de entrada.
LOGO = """<svg xmlns="http://www.w3.org/2000/svg" width="256" height="244" viewBox="0 0 256 244">
  <defs>
    <linearGradient id="oro" x1="0" y1="0" x2="0.35" y2="1">
      <stop offset="0" stop-color="#ecd7a4"/>
      <stop offset="0.45" stop-color="#c9a45c"/>
      <stop offset="1" stop-color="#8c6a2e"/>
    </linearGradient>
    <linearGradient id="asa" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#d8bd86"/>
      <stop offset="1" stop-color="#a57f3c"/>
    </linearGradient>
    <linearGradient id="brillo" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/>
      <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
    </linearGradient>
  </defs>
  <path d="M84 86 V64 A44 44 0 0 1 172 64 V86" fill="none" stroke="url(#asa)" stroke-width="16" stroke-linecap="round"/>
  <path d="M40 70 H216 A14 14 0 0 1 230 83 L246 222 A20 20 0 0 1 226 244 H30 A20 20 0 0 1 10 222 L26 83 A14 14 0 0 1 40 70 Z"
        fill="url(#oro)"/>
  <path d="M40 70 H216 A14 14 0 0 1 230 83 L234 118 H22 L26 83 A14 14 0 0 1 40 70 Z" fill="url(#brillo)"/>
  <circle cx="84" cy="96" r="8" fill="#7a5a24"/>
  <circle cx="172" cy="96" r="8" fill="#7a5a24"/>
  <path d="M74 128 H182 A8 8 0 0 1 190 136 V150 A8 8 0 0 1 182 158 H144 V210 A10 10 0 0 1 134 220 H122 A10 10 0 0 1 112 210 V158 H74 A8 8 0 0 1 66 150 V136 A8 8 0 0 1 74 128 Z"
        fill="#fff8e8"/>
</svg>
"""


def rasterizar(svg: str, ancho: int, alto: int, png: pathlib.Path) -> None:
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-w", str(ancho), "-h", str(alto), "-o", str(png), f.name], check=True)
    pathlib.Path(f.name).unlink()


def main() -> None:
    DESTINO.mkdir(parents=True, exist_ok=True)
    rasterizar(ETIQUETA, 512, 512, DESTINO / "tag.png")
    with tempfile.TemporaryDirectory() as tmp:
        png = pathlib.Path(tmp) / "logo.png"
        rasterizar(LOGO, 256, 244, png)
        # Sin pérdida y con -exact: los bordes transparentes quedan limpios al reducirlo.
        subprocess.run(["cwebp", "-quiet", "-lossless", "-exact", str(png), "-o", str(DESTINO / "tindali-gold.webp")], check=True)


if __name__ == "__main__":
    main()
