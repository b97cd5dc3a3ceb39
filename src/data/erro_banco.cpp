// Questions asked of a database failure by its server codes.
#include "erro_banco.h"

#include <ibase.h>

#include <algorithm>

bool EDatabaseError::Tem(long codigo) const {
  return std::find(codigosFirebird_.begin(), codigosFirebird_.end(), codigo) != codigosFirebird_.end();
}

bool EDatabaseError::ChaveDuplicada() const { return Tem(isc_unique_key_violation) || Tem(isc_no_dup); }
