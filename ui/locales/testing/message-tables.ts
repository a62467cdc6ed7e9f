// Every message table at once, by language code, for the checks that compare them.
import cs from '../cs';
import de from '../de';
import en from '../en';
import es from '../es';
import fi from '../fi';
import fr from '../fr';
import it from '../it';
import pl from '../pl';
import ptBR from '../pt-BR';
import sl from '../sl';
import sr from '../sr';
import type { MessageTable } from '../types';
import uk from '../uk';

export const messageTables: Readonly<Record<string, MessageTable>> = {
  uk,
  en,
  cs,
  de,
  es,
  fi,
  fr,
  it,
  pl,
  'pt-BR': ptBR,
  sl,
  sr,
};
