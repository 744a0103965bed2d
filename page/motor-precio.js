// Motor de precios de las listas de precio de los clientes: puro, sin DOM ni efectos.
// Script clásico cargado en <head>, así el global MotorPrecio ya existe cuando corre main.js.
var MotorPrecio = {};
