// A minimal in-process server for the activation tests: one class, served through the exported
// DllGetClassObject as a class factory.
#include "platform/support/TestInterfaces.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_TestPluginObject) return CLASS_E_CLASSNOTAVAILABLE;
    return createClassFactory(&ComCreator<TestValueObject<77>>, riid, object);
}
