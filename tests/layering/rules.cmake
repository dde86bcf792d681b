# Three layers: top declares high, high declares low, low declares nothing.
set(KELVARA_LAYER_TARGETS "kelvara_low;kelvara_high;kelvara_top")
set(KELVARA_LAYER_FOLDERS "low;high;top")
set(KELVARA_LAYER_FOLDER_kelvara_low "low")
set(KELVARA_LAYER_ALLOWED_kelvara_low "low")
set(KELVARA_LAYER_FOLDER_kelvara_high "high")
set(KELVARA_LAYER_ALLOWED_kelvara_high "high;low")
set(KELVARA_LAYER_FOLDER_kelvara_top "top")
set(KELVARA_LAYER_ALLOWED_kelvara_top "top;high;low")
