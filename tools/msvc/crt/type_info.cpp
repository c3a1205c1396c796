// The virtual table of ::type_info, which the compiler's RTTI descriptors point at and the
// Microsoft runtime's static part normally defines. Descriptors are never destroyed, so its one
// slot (the scalar deleting destructor) does nothing.
extern "C" {
static void* __fastcall zqx_type_info_delete(void*, void*, unsigned) {
    return nullptr;
}
extern const void* const zqx_type_info_vftable[] __asm__("??_7type_info@@6B@");
const void* const zqx_type_info_vftable[] = {reinterpret_cast<const void*>(&zqx_type_info_delete)};
}
