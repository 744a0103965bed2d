/*
 * Turns a printer's ESC/POS bytes into one HTML page that looks like the paper. tiquete_a_html
 * reads the bytes once, front to back, and sends text, line ends, style changes and pictures to a
 * Lienzo, which keeps the current style and the open line and gathers the HTML in order. Raster
 * bands and QR codes both go through png_raster and are embedded as PNG data, so the page needs no
 * other file. Control bytes it does not know appear as marks in the page.
 */
#include "render_tiquete.hpp"

#include <qrencode.h>
#include <stb_image_write.h>

#include <fmt/format.h>

#include <vector>

namespace tindali {
namespace {

std::string escapar(char32_t c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case ' ': return "&nbsp;";
    default: break;
  }
  // Latin-1 byte to UTF-8 (code table 16 agrees on the letters we print).
  std::string s;
  if (c < 0x80) s.push_back(static_cast<char>(c));
  else {
    // Two bytes suffice because the caller passes a single byte: 0xF1 (ñ) becomes 0xC3 0xB1.
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

std::string base64(const std::vector<std::uint8_t>& d) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  // Three bytes become four characters; a short last group is filled with zero bits and marked
  // with "=". The single byte 0x4D gives "TQ==".
  for (std::size_t i = 0; i < d.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(d[i]) << 16 |
                            (i + 1 < d.size() ? static_cast<std::uint32_t>(d[i + 1]) << 8 : 0) |
                            (i + 2 < d.size() ? d[i + 2] : 0);
    s += k[(v >> 18) & 63];
    s += k[(v >> 12) & 63];
    s += i + 1 < d.size() ? k[(v >> 6) & 63] : '=';
    s += i + 2 < d.size() ? k[v & 63] : '=';
  }
  return s;
}

// A raster band as a PNG data address: 1 = black dot.
std::string png_raster(std::span<const std::uint8_t> datos, int bytes_fila, int filas) {
  // datos must hold bytes_fila * filas bytes, as nothing here checks it.
  const int ancho = bytes_fila * 8;
  std::vector<std::uint8_t> gris(static_cast<std::size_t>(ancho) * filas);
  for (int y = 0; y < filas; ++y)
    for (int x = 0; x < ancho; ++x) {
      // The high bit is the leftmost dot: x = 10 is read from byte 1 with mask 0x20.
      const bool negro = datos[static_cast<std::size_t>(y * bytes_fila + x / 8)] & (0x80 >> (x % 8));
      gris[static_cast<std::size_t>(y * ancho + x)] = negro ? 0 : 255;
    }
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* d, int n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(d), static_cast<std::uint8_t*>(d) + n);
      },
      &png, ancho, filas, 1, gris.data(), ancho);
  return "data:image/png;base64," + base64(png);
}

// The QR code a printer makes from GS ( k: the same symbol (byte mode, smallest version, the level
// asked for), `modulo` dots a module, as a PNG data address; empty when the data fit no code.
std::string png_qr(const std::string& datos, int nivel, int modulo, int& ancho_puntos) {
  // In the order of the command's level digits, '0' to '3'; the mask on the index keeps any other
  // value inside the table.
  const QRecLevel niveles[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  QRcode* q = QRcode_encodeData(static_cast<int>(datos.size()), reinterpret_cast<const unsigned char*>(datos.data()), 0,
                                niveles[nivel & 3]);
  if (!q) return {};
  // Rows are padded to whole bytes: 21 modules of 3 dots are 63 dots, so 8 bytes and an image 64
  // dots wide, the last column white.
  const int w = q->width, bytes_fila = (w * modulo + 7) / 8;
  std::vector<std::uint8_t> raster(static_cast<std::size_t>(bytes_fila) * w * modulo);
  // Each dot is traced back to its module by division: with modulo 3, x = 7 falls in module 2.
  // libqrencode keeps the colour in the low bit of each module's byte, 1 for black.
  for (int y = 0; y < w * modulo; ++y)
    for (int x = 0; x < w * modulo; ++x)
      if (q->data[(y / modulo) * w + x / modulo] & 1)
        raster[static_cast<std::size_t>(y * bytes_fila + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  QRcode_free(q);
  ancho_puntos = bytes_fila * 8;
  return png_raster(raster, bytes_fila, w * modulo);
}

// The style lasts across lines until a command changes it, while linea_, usadas_ and alto_linea_
// belong to the open line and are reset by salto. Marks and images close an open line first, so
// the page keeps the order of the bytes.
class Lienzo {
public:
  explicit Lienzo(int cols) : cols_(cols) {}

  void caracter(std::uint8_t b) {
    // The printer wraps a line that runs past the paper's width.
    if (usadas_ + ancho_ > cols_) salto();
    // Counted in normal columns: at double width 24 characters fill 48 columns, and the 25th opens
    // a new line.
    usadas_ += ancho_;
    std::string t = escapar(b);
    if (ancho_ > 1 || alto_ > 1)
      t = fmt::format("<span class=\"t\" style=\"--w:{};--h:{}\"><i>{}</i></span>", ancho_, alto_, t);
    if (negrita_) t = "<b>" + t + "</b>";
    linea_ += t;
    // The tallest character sets the height of the whole line.
    alto_linea_ = std::max(alto_linea_, alto_);
  }
  // Alignment is read here, so the value in force when the line ends applies to all of it. An
  // empty line gets a space to keep its height.
  void salto() {
    html_ += fmt::format("<div class=\"l\" style=\"text-align:{};line-height:{}px\">{}</div>\n", alineacion_,
                         alto_linea_ * 24, linea_.empty() ? "&nbsp;" : linea_);
    linea_.clear();
    alto_linea_ = 1;
    usadas_ = 0;
  }
  void marca(const std::string& clase, const std::string& texto) {
    if (!linea_.empty()) salto();
    html_ += fmt::format("<div class=\"{}\">{}</div>\n", clase, texto);
  }
  // A raster band prints at once, below whatever came before, aligned like text.
  void imagen(const std::string& src, int ancho_puntos) {
    if (!linea_.empty()) salto();
    html_ += fmt::format("<div class=\"img\" style=\"text-align:{}\"><img src=\"{}\" style=\"width:{}px\"></div>\n",
                         alineacion_, src, ancho_puntos);
  }
  // Resets the style only; text already on the open line stays.
  void iniciar() {
    alineacion_ = "left";
    negrita_ = false;
    ancho_ = alto_ = 1;
  }
  void alinear(int n) { alineacion_ = n == 1 ? "center" : n == 2 ? "right" : "left"; }
  void negrita(bool b) { negrita_ = b; }
  // Width is in the high half of the byte and height in the low one, each from 1 to 8 times: 0x11
  // is double both ways.
  void tamano(int n) {
    ancho_ = ((n >> 4) & 7) + 1;
    alto_ = (n & 7) + 1;
  }
  std::string fin() {
    if (!linea_.empty()) salto();
    return html_;
  }
  int cols() const { return cols_; }

private:
  int cols_;
  std::string html_, linea_;
  std::string alineacion_ = "left";
  bool negrita_ = false;
  int ancho_ = 1, alto_ = 1, alto_linea_ = 1, usadas_ = 0;
};

}  // namespace

// Each turn either advances i or leaves the loop. A command cut off by the end of the input fails
// its length test and falls to the last branches, so a lone final ESC shows as "byte 1B".
std::string tiquete_a_html(std::span<const std::uint8_t> b, int columnas, const std::string& titulo) {
  Lienzo l(columnas);
  // GS ( k state, as a printer keeps it between functions (its defaults: size 3, level L).
  int qr_modulo = 3, qr_nivel = 0;
  std::string qr_datos;
  auto hay = [&](std::size_t i, std::size_t n) { return i + n <= b.size(); };
  for (std::size_t i = 0; i < b.size();) {
    const std::uint8_t c = b[i];
    if (c == 0x0A) {
      l.salto();
      ++i;
    } else if (c == 0x1B && hay(i, 2) && b[i + 1] == '@') {
      l.iniciar();
      i += 2;
    } else if (c == 0x1B && hay(i, 3) && b[i + 1] == 't') {
      i += 3;  // code table: the bytes are read as Latin-1
    } else if (c == 0x1B && hay(i, 3) && b[i + 1] == 'a') {
      // The mask accepts the number and its digit alike: 1 and '1' (0x31) both centre.
      l.alinear(b[i + 2] & 3);
      i += 3;
    } else if (c == 0x1B && hay(i, 3) && b[i + 1] == 'E') {
      l.negrita(b[i + 2] & 1);
      i += 3;
    } else if (c == 0x1D && hay(i, 3) && b[i + 1] == '!') {
      l.tamano(b[i + 2]);
      i += 3;
    } else if (c == 0x1D && hay(i, 3) && b[i + 1] == 'V') {
      // From 65 up the cut carries one more byte, the feed, which must be skipped too or it would
      // be read as text or a command.
      const bool con_avance = b[i + 2] >= 65;
      l.marca("corte", con_avance ? "✂ corte parcial (con avance)" : "✂ corte");
      i += con_avance && hay(i, 4) ? 4 : 3;
    } else if (c == 0x1B && hay(i, 5) && b[i + 1] == 'p') {
      l.marca("cajon", fmt::format("⚡ pulso del cajón: pin {}, {} ms / {} ms", b[i + 2] ? 5 : 2, b[i + 3] * 2,
                                    b[i + 4] * 2));
      i += 5;
    } else if (c == 0x1D && hay(i, 8) && b[i + 1] == 'v' && b[i + 2] == '0') {
      // Both sizes come low byte first, the width in bytes and the height in rows: 48, 0 is 48
      // bytes, 576 dots.
      const int w = b[i + 4] | b[i + 5] << 8, h = b[i + 6] | b[i + 7] << 8;
      const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      if (!hay(i + 8, n)) {
        l.marca("raro", fmt::format("raster truncado: {}×{} declarado, {} bytes", w * 8, h, b.size() - i - 8));
        break;
      }
      if (w > 0 && h > 0) l.imagen(png_raster(b.subspan(i + 8, n), w, h), w * 8);
      i += 8 + n;
    } else if (c == 0x1D && hay(i, 7) && b[i + 1] == '(' && b[i + 2] == 'k') {
      // The length counts from cn, so below 2 there would be no p[0] and p[1] to read. Setting the
      // module size, for instance, declares 3: cn, fn and the size.
      const std::size_t largo = b[i + 3] | static_cast<std::size_t>(b[i + 4]) << 8;
      if (largo < 2 || !hay(i + 5, largo)) {
        l.marca("raro", fmt::format("código 2D truncado: {} bytes declarados", largo));
        break;
      }
      const auto p = b.subspan(i + 5, largo);  // cn, fn, parameters
      if (p[0] != 0x31) l.marca("raro", fmt::format("código 2D de otro tipo ({:02X})", p[0]));
      else if (p[1] == 0x43 && largo == 3) qr_modulo = p[2];
      else if (p[1] == 0x45 && largo == 3) qr_nivel = p[2] - 0x30;
      else if (p[1] == 0x50 && largo >= 3) qr_datos.assign(p.begin() + 3, p.end());
      else if (p[1] == 0x51) {
        int ancho = 0;
        // A size outside 1 to 16 or data that cannot be encoded leaves png empty, which becomes a
        // mark. The stored data is kept, so a second print command repeats the code.
        const std::string png = qr_modulo >= 1 && qr_modulo <= 16 ? png_qr(qr_datos, qr_nivel, qr_modulo, ancho) : "";
        if (png.empty()) l.marca("raro", "código QR que la impresora no puede hacer");
        else l.imagen(png, ancho);
      }
      i += 5 + largo;
    } else if (c < 0x20 || c == 0x7F) {
      l.marca("raro", fmt::format("byte {:02X}", c));
      ++i;
    } else {
      l.caracter(c);
      ++i;
    }
  }
  // 8 dots a millimetre: 58 mm paper prints 384 dots (32 columns of 12), 80 mm 576 (48 columns).
  const int puntos = columnas * 12;
  // Doubled braces are fmt's way to write a literal one in the CSS.
  return fmt::format(R"(<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>{}</title>
<style>
body {{ background: #d8d8d8; margin: 16px; font-family: "DejaVu Sans Mono", monospace; }}
.papel {{ background: #fff; width: {}px; padding: 16px 12px; font-size: 20px; line-height: 24px;
  box-shadow: 0 2px 6px #0004; }}
.l {{ white-space: pre; overflow: visible; }}
.img {{ line-height: 0; }}
.img img {{ image-rendering: pixelated; }}
.t {{ display: inline-block; width: calc(var(--w) * 1ch); height: calc(var(--h) * 24px); vertical-align: bottom; }}
.t > i {{ display: inline-block; font-style: normal; line-height: 24px; vertical-align: top; transform: scale(var(--w), var(--h)); transform-origin: left top; }}
.corte {{ border-top: 2px dashed #888; color: #888; font-size: 12px; margin-top: 6px; }}
.cajon {{ color: #b50; font-size: 12px; }}
.raro {{ color: #c00; font-size: 12px; }}
</style></head><body><div class="papel" style="--cols:{}">
{}</div></body></html>
)",
                     titulo, puntos, columnas, l.fin());
}

}  // namespace tindali
