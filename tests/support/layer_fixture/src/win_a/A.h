#pragma once
// A window library of the layer "windows".
class A {};
