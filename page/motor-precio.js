// Motor de precios de las listas de precio de los clientes: puro, sin DOM ni efectos.
// Script clásico cargado en <head>, así el global MotorPrecio ya existe cuando corre main.js.
// No depende de nada más de la página: las pruebas lo cargan tal cual con node.
var MotorPrecio = (function () {
  'use strict';

  var NUMERO_INICIAL = /^\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

  function toNum(v) {
    if (v === undefined || v === null || v === '') return 0;
    if (typeof v === 'number') return isFinite(v) ? v : 0;
    if (typeof v === 'object') {
      // Un número decimal de biblioteca (toNumber) o un Number envuelto.
      var n = null;
      if (typeof v.toNumber === 'function') n = v.toNumber();
      else if (Object.prototype.toString.call(v) === '[object Number]') n = v.valueOf();
      if (n !== null) return typeof n === 'number' && isFinite(n) ? n : 0;
    }
    var m = NUMERO_INICIAL.exec(String(v));
    if (!m) return 0;
    var x = Number(m[0]);
    return isFinite(x) ? x : 0;
  }

  // Medio hacia arriba sobre el valor decimal que se ve, no sobre el doble binario:
  // 1.005 × 100 da 100.49999… y sin el toPrecision quedaría en 1,00.
  function redondearPaso(x, paso) {
    var q = Number((x / paso).toPrecision(15));
    return Math.round(q) * paso + 0;
  }

  // Diferencias sin el ruido binario: 6000 - 5999.99 da 0.0100000000002 y no debe pasar de 0.01.
  function superaPor(mayor, menor, umbral) {
    return Number((mayor - menor).toFixed(9)) > umbral;
  }

  function redondear2(x) {
    return Number(redondearPaso(x, 0.01).toFixed(2));
  }

  function redondear(precio, tipo) {
    var p = toNum(precio);
    if (tipo === undefined || tipo === null || tipo === '' || tipo === 'NINGUNO') return redondear2(p);
    var resto = String(tipo);
    if (resto.slice(0, 2) === 'N_') resto = resto.slice(2);
    var m = /^\s*(\d+)/.exec(resto);
    var paso = m ? Number(m[1]) : 0;
    if (!(paso > 0) || !isFinite(paso)) return redondear2(p);
    return redondearPaso(p, paso);
  }

  function texto(v) {
    return v === undefined || v === null || v === '' ? null : String(v);
  }

  function propio(mapa, clave) {
    if (clave === null || !mapa || typeof mapa !== 'object') return undefined;
    return Object.prototype.hasOwnProperty.call(mapa, clave) ? mapa[clave] : undefined;
  }

  function presente(v) {
    return v !== undefined && v !== null;
  }

  // Regla de la forma de lista: el primer registro del alcance que nombra la clave.
  function primeraDe(reglas, alcance, campo, clave) {
    for (var i = 0; i < reglas.length; i++) {
      var r = reglas[i];
      if (!r || typeof r !== 'object' || r.alcance !== alcance) continue;
      if (campo === null || (clave !== null && texto(r[campo]) === clave)) return r;
    }
    return null;
  }

  function elegirRegla(reglas, producto, lista) {
    reglas = reglas || {};
    producto = producto || {};
    lista = lista || {};
    var idProducto = texto(producto.id);
    var idCategoria = texto(presente(producto.categoria) ? producto.categoria : producto.id_categoria);
    var idMarca = texto(presente(producto.marca) ? producto.marca : producto.id_marca);

    var alcance = null;
    var regla = null;
    var letra = null;
    var clave = null;
    if (Array.isArray(reglas)) {
      var orden = [
        ['PRODUCTO', 'id_producto', idProducto],
        ['CATEGORIA', 'id_categoria', idCategoria],
        ['MARCA', 'id_marca', idMarca],
        ['GENERAL', null, null],
      ];
      for (var i = 0; i < orden.length && !regla; i++) {
        regla = primeraDe(reglas, orden[i][0], orden[i][1], orden[i][2]);
        if (regla) alcance = orden[i][0];
      }
    } else {
      var mapas = [['PRODUCTO', 'p', idProducto], ['CATEGORIA', 'c', idCategoria], ['MARCA', 'm', idMarca]];
      for (var j = 0; j < mapas.length && !presente(regla); j++) {
        var v = propio(reglas[mapas[j][1]], mapas[j][2]);
        if (presente(v)) { regla = v; alcance = mapas[j][0]; letra = mapas[j][1]; clave = mapas[j][2]; }
      }
      if (!presente(regla) && presente(reglas.g)) { regla = reglas.g; alcance = 'GENERAL'; letra = 'g'; }
    }

    var tipoLista = (!Array.isArray(reglas) && texto(reglas.base_calculo)) ||
      texto(lista.base_calculo) || texto(lista.tipo_calculo);

    var pct;
    var idRegla = null;
    var tipo = null;
    if (!presente(regla)) {
      if (tipoLista !== 'PRECIO_COMPRA') return null;
      alcance = 'GENERAL';
      pct = 0;
      tipo = 'PRECIO_COMPRA';
    } else if (typeof regla === 'object') {
      pct = toNum(presente(regla.pct) ? regla.pct : regla.porcentaje_descuento);
      idRegla = presente(regla.id) ? regla.id : presente(regla.id_regla) ? regla.id_regla : null;
      tipo = texto(regla.tipo_calculo);
    } else {
      // Número suelto: su identificador y su tipo viven en ids y tipos bajo la misma clave.
      pct = toNum(regla);
      var ids = reglas.ids || {};
      var tipos = reglas.tipos || {};
      var id = letra === 'g' ? ids.g : propio(ids[letra], clave);
      idRegla = presente(id) ? id : null;
      tipo = texto(letra === 'g' ? tipos.g : propio(tipos[letra], clave));
    }
    if (!tipo) tipo = tipoLista || 'DESCUENTO_VENTA';

    if (tipo === 'PRECIO_COMPRA') pct = 0;
    else if (tipo === 'MARGEN_COMPRA') { if (!(pct >= 0 && pct < 1000)) return null; }
    else if (!(pct > 0 && pct < 100)) return null;

    return { alcance: alcance, porcentaje_descuento: pct, tipo_calculo: tipo, id_regla: idRegla };
  }

  function calcularPrecioLinea(entrada) {
    entrada = entrada || {};
    var lista = entrada.lista || null;
    var reglas = entrada.reglas || null;
    var producto = entrada.producto || {};
    var linea = entrada.linea || null;
    var base = toNum(entrada.precio_venta);

    if (linea && linea.origen_precio === 'MANUAL') {
      return {
        precio: redondear2(base), precio_base: redondear2(base), origen_precio: 'MANUAL',
        tipo_calculo: 'DESCUENTO_VENTA', id_tercero_lista_precio: null,
        id_tercero_lista_precio_regla: null, porcentaje_aplicado: 0,
      };
    }

    var precio = base;
    var origen = 'BASE';
    var tipo = 'DESCUENTO_VENTA';
    var pct = 0;
    var idLista = null;
    var idRegla = null;

    if (lista || reglas) {
      var regla = elegirRegla(reglas, producto, lista);
      if (regla) {
        tipo = regla.tipo_calculo;
        pct = regla.porcentaje_descuento;
        var costo = toNum(linea && presente(linea.precio_compra) ? linea.precio_compra : producto.precio_compra);
        if (tipo === 'PRECIO_COMPRA') {
          pct = 0;
          if (costo > 0) precio = costo;
        } else if (tipo === 'MARGEN_COMPRA') {
          if (costo > 0) precio = costo * (1 + pct / 100);
        } else {
          precio = base * (1 - pct / 100);
        }
        origen = 'LISTA';
        var idL = lista && presente(lista.id) ? lista.id : reglas && !Array.isArray(reglas) ? reglas.id : null;
        idLista = presente(idL) ? idL : null;
        idRegla = regla.id_regla;
        if (tipo !== 'PRECIO_COMPRA') {
          var r = (lista && texto(lista.redondeo)) ||
            (reglas && !Array.isArray(reglas) && texto(reglas.r)) || 'NINGUNO';
          var conPaso = redondear(precio, r);
          // El paso de un descuento no deja en $0 un precio que no lo era, ni lo sube por encima del de
          // catálogo cuando el descuento lo dejaba debajo (−5 % de $66 con paso 100 daría $100): ahí se
          // redondea al peso. El margen sobre el costo conserva su paso.
          if (tipo !== 'MARGEN_COMPRA' && precio > 0 && (conPaso <= 0 || (conPaso > base && precio <= base))) {
            conPaso = Math.min(redondear(precio, '1'), base);
          }
          precio = conPaso;
        }
      }
    }

    // El precio de escala del renglón gana si es más bajo; no se suma al de la lista.
    var alterno = linea ? toNum(linea.precio_alternativo) : 0;
    var aCosto = origen === 'LISTA' && tipo === 'PRECIO_COMPRA';
    if (!aCosto && alterno > 0 && superaPor(precio, alterno, 0.5)) {
      precio = alterno;
      origen = texto(linea.origen_alternativo) || 'ESCALA';
    }

    var esLista = origen === 'LISTA';
    return {
      precio: redondear2(precio),
      precio_base: redondear2(base),
      origen_precio: origen,
      tipo_calculo: tipo,
      id_tercero_lista_precio: esLista ? idLista : null,
      id_tercero_lista_precio_regla: esLista ? idRegla : null,
      porcentaje_aplicado: esLista ? pct : 0,
    };
  }

  function aplicarPisoCosto(resultado, costo, lista) {
    if (!resultado) return null;
    var c = toNum(costo);
    var copia = {};
    for (var k in resultado) if (Object.prototype.hasOwnProperty.call(resultado, k)) copia[k] = resultado[k];
    if (copia.tipo_calculo === 'PRECIO_COMPRA') {
      if (c > 0) copia.precio = redondear2(c);
      copia.origen_precio = 'LISTA';
      return copia;
    }
    var permitido = lista && (lista.permitir_bajo_costo === 'SI' || lista.permitir_bajo_costo === true);
    if (permitido) return copia;
    if (c > 0 && superaPor(c, toNum(copia.precio), 0.01)) {
      copia.precio = redondear2(c);
      copia.origen_precio = 'PISO_COSTO';
    }
    return copia;
  }

  return {
    toNum: toNum,
    redondear: redondear,
    elegirRegla: elegirRegla,
    calcularPrecioLinea: calcularPrecioLinea,
    aplicarPisoCosto: aplicarPisoCosto,
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = MotorPrecio;
