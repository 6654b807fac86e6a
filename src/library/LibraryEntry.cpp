// Entry point of libZeltoSwitch.so. Loading the library runs only the initialisers of the static
// tables of the layers linked in whole; nothing else happens at load.
