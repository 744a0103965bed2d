// tindali-pos: the till. No arguments, no environment: the built-in settings of this build.
#include "app/ventana.hpp"

int main() { return tindali::ejecutar_ventana(tindali::ajustes_de_fabrica()); }
