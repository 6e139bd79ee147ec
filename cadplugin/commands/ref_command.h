// CADRefDwgFile (record 5): the drawing of the last record attached as a reference with
// the layer rules the client wrote for the active drawing's specialty
// ("TmpRefRelation.ini"), shown and chosen in CDlgRefLayer, and recorded in the platform
// reference table.
// Thread: the host's UI thread, inside the command.
#pragma once

#include <map>
#include <string>

class CAcorelModule;

void CmdCADRefDwgFile();
void AttachReferenceDrawing(CAcorelModule& module);

// The relations of [Layers] that apply to a drawing of `specialty`: layer name ->
// "colour|state"; later entries of a name win. *type is 1 (overlay) when the specialty is
// known and differs from the referenced drawing's, else 0.
std::map<std::string, std::string> ReadLayerRelations(int specialty, int* type);
